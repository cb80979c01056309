#pragma once
// What the export side's engines (the achievement export and re-export, the
// award export and re-export) hand back to their windows.  An engine never
// talks to the user: it returns its question, or an outcome that names what
// happened (its kind, which refusal) and carries what failed and the text
// the window tells, and the window asks and shows (export/ui/exportpage.h).

#include "runtime/messagebox.h"
#include "shared/stagedarchive.h"

#include <QString>

#include <vector>

namespace vemb {

// Which check refused a run, each with the text the run tells beside it
// (set where the check is made: the same refusal may read differently on
// the two pages, "没有记录被选择导出" and "没有记录被选择导出！！！").
enum class ExportRefusal {
    None,                   // not refused
    BatchListOpen,          // "请确认批次!" (re-exports)
    EmptyLedger,            // "没有记录被导出过，不能进行二次导出！" (re-exports)
    NoDirectory,            // "请输入传输目录"
    UnusableDirectory,      // "非法路径"
    FolderNameTooLong,      // "目录名不得超过7个字符" (award)
    EmptyList,              // "无导出记录，不能进行导出操作！"
    NotAuditedOrAssigned,   // "有未审核或未归属成果，不能导出！" (award)
    NothingTicked,          // "没有记录被选择导出"…
    OwnUnit,                // the own unit cannot name the package
    BatchesUsedUp,          // the year's batch numbers are used up
    ExportedElsewhere,      // another desk exported some of the ticked records first
};

// The refusals for the path: the window moves the focus to the path field.
bool isPathRefusal(ExportRefusal r);

// What every run of the export side hands back beside its kind: which
// check refused it, the package, the records written and those found gone,
// and when it is not done, what failed and the text the window tells in a
// box of this title and icon.
struct RunOutcome {
    ExportRefusal refusal = ExportRefusal::None;
    QString packagePath;                   // the package written
    long exported = 0;                     // records packed (and recorded)
    std::vector<AchievementKey> missing;   // ticked keys whose record was gone
    QString why;                           // what failed, when it failed
    QString message;                       // what the user is told when it is not done
    QString title;
    rt::Icon icon = rt::Icon::Information;
};

// The question before classified achievements leave (OK goes on).
rt::MessageBoxCall classifiedQuestion();

} // namespace vemb
