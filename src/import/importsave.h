#pragma once
// The save of the achievement import: the institutions and experts of the
// package merged into the register, older code values converted, every
// achievement numbered anew, patent rows completed, the child rows given
// their achievements' new keys, and all of it written.
//
// Everything is worked out in memory on copies of the edit area's stores
// and then written in one transaction that holds the import's write lock
// from its first statement, so two desks never issue the same number or
// institution code.  Any failure rolls everything back and leaves the edit
// area exactly as it was, so the user can mend the cause and save again;
// the outcome's message then says what failed.  Only after the commit does
// the edit area take the saved rows (the achievements with their new
// numbers, now stored; the other stores emptied), and only then do the
// caller's after-commit steps run (the "lauto" key, the follow-up window).

#include "app/appcontext.h"
#include "import/duplicates.h"
#include "import/editarea.h"
#include "import/oldercodes.h"
#include "runtime/transaction.h"
#include "shared/reportsource.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace vemb {

// What the save reads of the import window.
struct SaveInput {
    // Who made the package: CompletingUnit for the fixed-name package
    // ("wcdw"), otherwise (none included) a coded one.
    std::optional<ReportSource> source;
    std::optional<UnitLevel> userType;   // gs_usertype
    QString st_wcdw;                   // target of a fixed-name package
    QString st_jgdm;                   // target of a coded package
    bool zlqk_exist = false;           // the package had its patent member
    // Stored achievements that the loaded ones replace (the overwrite of
    // stored namesakes): deleted, with their child and ledger rows and
    // counter step-backs, inside the save's transaction before anything is
    // numbered, so a failed save keeps them.
    std::vector<StoredAchievement> overwrite;
};

struct SaveHooks {
    // The progress field's text while the save runs.
    std::function<void(const QString &text)> progress;
};

struct SaveOutcome {
    bool ok = false;
    QString message;                  // why the save failed ("" on success)
    long achievements = 0;            // main rows stored
    long renumbered = 0;              // of them, stored under another number or unit than loaded
    long overwritten = 0;             // stored namesakes deleted and replaced
    long institutions = 0;            // institution rows stored
    long institutionsReplaced = 0;    // of them, taking over a stored namesake's code
    long institutionsRecoded = 0;     // of them, given a new code of this register
    long experts = 0;                 // expert rows stored
    long droppedExperts = 0;          // experts whose institution the package lacks
    long skippedInstitutions = 0;     // institutions of the package not stored: not an agency's save
    long skippedExperts = 0;          // experts of the package not stored: not an agency's save
    std::array<long, 4> droppedChildren{};   // child rows without an achievement, per child role
};

// The save's closing notice: what was stored, renumbered and overwritten,
// and what was left out and why.
QString saveNotice(const SaveOutcome &out);

// ---- its steps, for the save and its tests ------------------------------------

// The kinds of data the save writes, whose write locks (rt::LockedScope) it
// holds from its first statement to its commit.
QStringList importSaveLockKinds();

// ---- the save -----------------------------------------------------------------

SaveOutcome saveImport(const EditArea &area, rt::Transaction &tr, const SaveInput &in, const SaveHooks &hooks = {});

// The first after-commit step: vemb10.ini's sjdr "lauto" set to 1, the
// mark that an import has been saved.  False when the file cannot be
// written.
bool noteImportSaved();
// What the window says when noteImportSaved fails.
QString importNoteFailure();

} // namespace vemb
