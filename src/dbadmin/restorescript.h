#pragma once
// The restore script of the two older restore windows: "sjhf.sh" in the
// application directory, given the full path of the backup file "vemb.db"
// as its only argument.  What it does with it is the installation's
// business; the windows close the connection, run it, wait for it to end
// and connect again.

#include "dbadmin/dbfile.h"

#include <QString>
#include <optional>

namespace vemb {

inline constexpr const char *kOldBackupFileName = "vemb.db";
inline constexpr const char *kRestoreScript = "sjhf.sh";

// gs_apppath + "sjhf.sh".
QString restoreScriptPath();

// The old windows' name test: the bare name, blanks removed, is exactly
// "vemb.db".
bool isOldBackupFileName(const QString &bareName);

// The backup path of the directory window: the directory, one "/",
// "vemb.db".
QString oldBackupPath(const QString &dir);

// Checks before the connection is closed: the script is there and the
// backup file exists.
std::optional<Notice> checkRestoreScript(const QString &script, const QString &backupFile);

// Runs the script with the backup path as its argument list (no shell
// reads it), in the application directory, with no input, and waits for
// it (at most timeoutMs; 0 waits without limit) while events are
// processed.  Returns the failure, or nullopt when it ended with exit code 0.
std::optional<Notice> runRestoreScript(const QString &script, const QString &backupFile, int timeoutMs = 0);

// The older windows' restore: closes the connection, runs the script and
// connects again (also after a failed script).  Returns the failure of the
// script or of the reconnect.
std::optional<Notice> restoreWithScript(rt::Transaction &tr, const QString &script, const QString &backupFile,
                                        int timeoutMs = 0);

} // namespace vemb
