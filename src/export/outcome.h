#pragma once
// What the export side's engines (the achievement export and re-export, the
// award export and re-export) hand back to their windows.  An engine never
// talks to the user: it returns its question, or an outcome that names what
// happened (its kind, which refusal) and carries what failed and the text
// the window tells, and the window asks and shows (export/ui/exportpage.h).

#include "runtime/messagebox.h"
#include "shared/stagedarchive.h"

#include <QString>

#include <type_traits>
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

// How a run of the export side ended.  Only the runs that ask before
// classified achievements leave (the achievement export and re-export) end
// in Question or Cancelled.
enum class RunKind {
    Refused,     // a check refused the run (message says why)
    Cancelled,   // the user answered Cancel to the classified question
    Failed,      // the run did not finish (message says what failed, why is the bare reason)
    Done,        // the package is in place (and a recording run's batch recorded)
    Question,    // classified achievements are ticked and not confirmed:
                 // ask the outcome's question, and on OK run again confirmed
};

// What every run of the export side hands back: how it ended, which check
// refused it, the package, the records written and those found gone, and
// when it is not done, what failed and the text the window tells in a box
// of this title and icon.
struct RunOutcome {
    using Kind = RunKind;
    Kind kind = Kind::Refused;
    ExportRefusal refusal = ExportRefusal::None;
    QString packagePath;                   // the package written
    long exported = 0;                     // records packed (and recorded)
    std::vector<AchievementKey> missing;   // ticked keys whose record was gone
    QString why;                           // what failed, when it failed
    QString message;                       // what the user is told when it is not done
    QString title;
    rt::Icon icon = rt::Icon::Information;
    // Refused for its path (none given, not a usable directory, a folder
    // name too long): the window moves the focus to the path field.
    bool pathRefused() const { return kind == Kind::Refused && isPathRefusal(refusal); }
};

// The outcome of a run that records its package as the next batch of the
// year in an export ledger: the batch and year of the run (the batch empty
// when none was recorded).
struct BatchRunOutcome : RunOutcome {
    QString batch;   // dcpc of the run
    QString year;    // nf of the run
};

// The title of the export side's boxes.
inline const QString kRunTitle = QStringLiteral("系统提示信息");

// A run refused by the check `which`, telling text in a box of this title
// and icon.
template <typename Outcome>
Outcome refusedRun(ExportRefusal which, const QString &text, const QString &title = kRunTitle,
                   rt::Icon icon = rt::Icon::Information) {
    Outcome o;
    o.kind = RunKind::Refused;
    o.refusal = which;
    o.title = title;
    o.message = text;
    o.icon = icon;
    return o;
}

// What a run that failed before it recorded anything tells: why, and that
// the older file (fileWord: "上报文件", "导出文件") is as it was; a run that
// records batches also says that no batch was recorded.
QString runFailureMessage(const QString &why, const QString &fileWord, bool recordsBatches);

// The outcome o of a run that failed before it recorded anything: nothing
// exported, no batch, why and what the window tells (runFailureMessage).
template <typename Outcome>
Outcome failedRun(Outcome o, const QString &why, const QString &fileWord, bool recordsBatches) {
    o.kind = RunKind::Failed;
    if constexpr (std::is_base_of_v<BatchRunOutcome, Outcome>)
        o.batch.clear();
    o.exported = 0;
    o.title = kRunTitle;
    o.icon = rt::Icon::StopSign;
    o.why = why;
    o.message = runFailureMessage(why, fileWord, recordsBatches);
    return o;
}

// The question before classified achievements leave (OK goes on).
rt::MessageBoxCall classifiedQuestion();

} // namespace vemb
