#pragma once
// A package built beside its target under a temporary name, and the record
// that lets the next start finish what a crash or a failure interrupted.
//
// An export's package and its ledger row must agree after any crash.  The
// package goes through these steps:
//
//   prepare   the temporary name ".NAME.xxxxxxxx.tmp" beside the target is
//             reserved and noted in a journal file in the application
//             directory ("vemb10-export-xxxxxxxx.journal": the target, the
//             temporary name, the private folder of the members); stale
//             leftovers of earlier runs are swept from the target's folder;
//   stage     the members are packed into the temporary file, which is
//             reopened and checked, flushed to disk (fsync) with its folder,
//             and held (flock) so that no other run sweeps it;
//   noteBatch inside the export's locked transaction, before its commit:
//             the batch the package belongs to (ledger, year, batch number,
//             the records' keys) is written beside the journal, and the
//             rename is checked possible (the target name is no folder,
//             the folder can be written);
//   install   after the commit: renamed over the target and the folder
//             synced; when that fails, placed under a visible name beside
//             it ("NAME_year_batch.zip"); when that fails too, the journal
//             stays and the next export window or start-up tries again.
//
// finishInterruptedExports reads the journals a run left: a package whose
// batch the ledger holds is placed (and the user told, naming the batch),
// one whose batch never committed is removed with its journal.

#include "formats/archive.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vemb {

// The key of an achievement record (and of an award record).
struct AchievementKey {
    QString item4;
    QString dqdm;
    bool operator==(const AchievementKey &) const = default;
};

// What the ledger holds of the batch a package belongs to.
struct BatchNote {
    QString ledgerTable;   // dcqkk or dcqkk_dfjlxx
    QString year;
    QString batch;
    std::vector<AchievementKey> keys;
};

struct InterruptedExport;

class StagedArchive {
public:
    enum class Placed {
        AsTarget,    // under the target name
        Visible,     // under a visible name beside it (placedPath)
        Pending,     // not placed: the journal stays for the next start
        Failed,      // no batch noted: the temporary archive removed
    };

    StagedArchive() = default;
    ~StagedArchive();
    StagedArchive(const StagedArchive &) = delete;
    StagedArchive &operator=(const StagedArchive &) = delete;

    // Reserves the temporary name beside target and writes the journal;
    // withWorkDir makes, after the journal names it, a private folder for
    // the members in the system's temporary folder (workDir; removed once
    // the members are packed, and by the recovery after a crash).  Sweeps
    // stale leftovers from the target's folder.
    bool prepare(const QString &target, QString *why, bool withWorkDir = false);
    const QString &workDir() const { return m_workDir; }
    // Packs the members (a fresh zip holding exactly them) into the
    // temporary file and checks it; sizes are the members' expected
    // uncompressed sizes.  Prepares first when prepare was not called.
    // False with why, nothing left behind.
    bool stage(const QString &target, const std::vector<rt::PackMember> &members, const std::vector<qint64> &sizes,
               QString *why);
    bool staged() const { return m_staged; }
    const QString &targetPath() const { return m_target; }
    const QString &temporaryPath() const { return m_temp; }
    // Where install put the archive.
    const QString &placedPath() const { return m_placed; }

    // Whether the staged archive can be renamed over the target now: still
    // there, the target name no folder, the folder writable.
    bool checkInstallable(QString *why) const;
    // Records the batch (before the commit); false with why.
    bool noteBatch(const BatchNote &note, QString *why);
    // Forgets the batch again (the transaction rolled back).
    void forgetBatch();
    // After a commit that reported failure with the batch noted: the ledger
    // says whether it went in after all.  When it did, the archive is
    // placed (or kept for the next start) and the messages say so; when it
    // did not, everything is removed and nothing is returned.
    std::vector<InterruptedExport> settleFailedCommit(rt::Transaction &tr);

    // Places the archive.  why says what failed when not AsTarget.
    Placed install(QString *why);
    // Removes the temporary archive and the journal now.
    void discard();
    // Leaves everything as a killed process would (tests).
    void abandon();

private:
    void release();
    QString m_target;
    QString m_temp;
    QString m_journal;
    QString m_note;
    QString m_placed;
    QString m_workDir;
    int m_journalFd = -1;
    int m_lockFd = -1;
    bool m_staged = false;
};

// The folder of the journals: the application directory (the working
// directory when none is set).
QString exportJournalFolder();

// Finishes the exports a crash or a failure interrupted, from the journals
// in folder (the journal folder when empty).  Returns what the user is to
// be told, one message per batch placed or lost; a journal whose batch
// never committed is removed without a word.  Journals of a run still
// going on are left alone.
struct InterruptedExport {
    QString message;
    bool placed = false;   // the package is now under the target or a visible name
    // The box the message is told in ("系统提示信息"; an exclamation when the
    // batch is lost).
    rt::MessageBoxCall notice() const;
};
std::vector<InterruptedExport> finishInterruptedExports(rt::Transaction &tr, const QString &folder = QString());

// Removes leftovers of the program's own naming from folder: temporary
// archives no run holds and no journal names, the zip library's partial
// files of processes that are gone, and member folders of older versions.
// Never touches another file.  Returns the number removed.
int sweepStaleStaging(const QString &folder, const QString &journalFolder = QString());

// Test seam: called with the name of each durable step as it happens
// ("fsync staged", "fsync folder", "note batch", "commit", "rename").
std::function<void(const QString &)> &stagingTrace();
void traceStaging(const QString &step);

} // namespace vemb
