#pragma once
// Backup and restore of the local database file.
//
// The backup copies the database file, while the connection is closed,
// into a chosen folder as "vemb10.db": the copy is written as a temporary
// file there and renamed over an older copy only when it is complete, so a
// failed backup keeps the older copy.
//
// The restore puts such a copy in the place of the database file.  Only a
// file named exactly "vemb10.db" that is a database of this system is
// taken (it opens read-only, passes the integrity check and holds vemb with
// its columns, userid, inipw and vembadm).  The copy is written beside the
// database and flushed to disk first, then takes the database's place with
// one rename, so that a whole database is under its name at every instant.
// The current file (under a second name) and its journal files are kept
// aside until the reconnect to the restored file has succeeded and are put
// back when it fails; a journal of the old file is thus never applied to
// the restored one.  A restore stopped half-way is ended at the next start
// (finishInterrupted).
//
// The backup's copy keeps the database file's permissions, so the copy of
// a private file stays private.
//
// Both work only on a database file (SQLite).  Each step is checked and a
// failure is reported in the system's words; the windows show the texts.

#include "runtime/messagebox.h"
#include "runtime/transaction.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vemb {

inline constexpr const char *kBackupFileName = "vemb10.db";

// A message for the user: the box's title and text.
struct Notice {
    QString title;
    QString text;
    rt::Icon icon = rt::Icon::Information;
};

// The copy in dir: dir with blanks at its ends removed, one "/", "vemb10.db".
QString backupTarget(const QString &dir);

// Names of the other open connections of this program to the file.
QStringList connectionsUsing(const QString &file, const QString &exceptConnection);

class DatabaseBackup {
public:
    explicit DatabaseBackup(rt::Transaction &tr) : m_tr(tr) {}

    // Checks made before anything is touched: a database file, an existing
    // writable folder that is not the database's own, room for the copy.
    std::optional<Notice> check(const QString &dir) const;
    // Closes the connection and copies.  The connection stays closed.
    // Returns the failure, or nullopt when the copy is complete.
    std::optional<Notice> copy(const QString &dir);
    // Connects again with the settings the connection holds.
    std::optional<Notice> reconnect();

private:
    rt::Transaction &m_tr;
};

// The name test of the file choice: the bare name, blanks at its ends
// removed, is exactly "vemb10.db".
bool isBackupFileName(const QString &bareName);

// Checks that file is a database of this system, without changing it.
std::optional<Notice> checkBackupCandidate(const QString &file);

class DatabaseRestore {
public:
    explicit DatabaseRestore(rt::Transaction &tr) : m_tr(tr) {}

    // Everything that can be checked before the connection is closed.
    std::optional<Notice> check(const QString &backupFile) const;
    // Closes the connection, puts the copy in place and connects again;
    // on any failure the current database is put back and connected.
    // Returns the failure, or nullopt when the restored file is connected.
    std::optional<Notice> restore(const QString &backupFile);

    // Where the current file is kept while the restore runs.
    static QString asideName(const QString &databaseFile);

    // At start-up, before the connection: finds a restore that stopped
    // half-way (the program killed, the machine off) and ends it, either
    // by putting the database from before the restore back or by finishing
    // the swap with the complete copy of the backup; a swapped file that
    // does not connect is replaced by the one from before.  tr holds the
    // settings and is left unconnected.  Returns what the user is told, or
    // nullopt when no restore was under way.
    static std::optional<Notice> finishInterrupted(rt::Transaction &tr);

private:
    rt::Transaction &m_tr;
};

} // namespace vemb
