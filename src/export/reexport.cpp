/*
 * Turns the ticked ledger rows into a report package and returns the result as a value for the
 * caller to show. The rows are reduced to distinct record keys, the keys are checked against the
 * stored records, and the package is then built and installed. Each step can end the run early
 * with its own outcome. An unconfirmed run that meets classified records stops with a question,
 * and the caller starts again from the beginning with the confirmation set.
 */
#include "export/reexport.h"

#include "export/exportrun.h"
#include "runtime/fileops.h"
#include "runtime/pointer.h"

#include <QSet>
#include <QSqlRecord>

namespace vemb {
namespace {

const QString kWarning = QStringLiteral("警告");

ReexportOutcome refused(ExportRefusal which, const QString &text, const QString &title = kWarning) {
    return refusedRun<ReexportOutcome>(which, text, title);
}

// Works on a copy that keeps what the run has gathered so far, such as the ticked count and the
// missing keys. The false leaves the sentence about batches out of the message, since this run
// records none.
ReexportOutcome failed(const ReexportOutcome &o, const QString &why) {
    return failedRun(o, why, QStringLiteral("上报文件"), false);
}

// The tab keeps the two parts apart: without it "12" with "3" and "1" with "23" would both read
// "123".
QString keyText(const QString &item4, const QString &dqdm) { return item4 + u'\t' + dqdm; }

// Whether the stored record of one of the keys is classified now.
std::optional<bool> anyStoredClassified(rt::Transaction &tr, const std::vector<AchievementKey> &keys, QString *why) {
    QSet<QString> wanted;
    wanted.reserve(static_cast<qsizetype>(keys.size()));
    for (const AchievementKey &k : keys)
        wanted.insert(keyText(k.item4, k.dqdm));
    bool found = false;
    // The keys are matched in memory, so the statement needs no arguments however many rows are
    // ticked. Its condition narrows the rows, and isClassified has the final say on each.
    const bool ok = tr.select(
        QStringLiteral("SELECT item_4, item_dqdm, item_1 FROM vemb WHERE item_1 IS NULL OR item_1 NOT IN ('1', '5')"),
        {}, [&](const QSqlRecord &r) {
            if (isClassified(r.value(2).toString()) &&
                wanted.contains(keyText(r.value(0).toString(), r.value(1).toString())))
                found = true;
            // One hit settles the answer, so no further rows are asked for.
            return !found;
        });
    if (!ok) {
        *why = tr.SQLErrText;
        return std::nullopt;
    }
    return found;
}

} // namespace

ReexportOutcome runReexport(rt::Transaction &tr, bool batchListOpen, const QString &path,
                            const std::vector<LedgerRow> &rows, const ReexportOptions &options) {
    // Shown from the checks that need the database on, until the run is over.
    std::optional<rt::HourglassGuard> hourglass;
    // 1. The refusals, in their order.  A path of blanks is no path.
    if (batchListOpen)
        return refused(ExportRefusal::BatchListOpen, QStringLiteral("请确认批次!"));
    if (rows.empty())
        return refused(ExportRefusal::EmptyLedger, QStringLiteral("没有记录被导出过，不能进行二次导出！"));
    const QString dir = path.trimmed();
    if (dir.isEmpty())
        return refused(ExportRefusal::NoDirectory, QStringLiteral("请输入传输目录"));
    if (!rt::isUsableDirectory(dir))
        return refused(ExportRefusal::UnusableDirectory, QStringLiteral("非法路径"));
    // Started after the cheap refusals, which return without it; the guard ends with the function
    // on whichever path it returns.
    hourglass.emplace();
    long ticked = 0;
    // ticked counts rows while keys holds distinct records: one achievement ticked in two batches
    // gives 2 and a single key.
    const std::vector<AchievementKey> keys = reexportKeys(rows, &ticked);
    if (ticked < 1)
        return refused(ExportRefusal::NothingTicked, QStringLiteral("没有记录被选择导出！！！"), kRunTitle);

    ReexportOutcome outcome;
    outcome.ticked = ticked;
    // 2. The records as they are stored now may have become classified.
    QString why;
    const std::optional<bool> classified = anyStoredClassified(tr, keys, &why);
    if (!classified)
        return failed(outcome, why);
    if (*classified && !options.classifiedConfirmed) {
        outcome.kind = ReexportOutcome::Kind::Question;
        outcome.question = classifiedQuestion();
        return outcome;
    }

    // 3. The names.
    const std::optional<OwnPackage> own = ownPackage(tr, &why);
    if (!own) {
        // refused starts a new outcome, so the ticked count has to be put in again.
        ReexportOutcome r = refused(ExportRefusal::OwnUnit, why, kRunTitle);
        r.ticked = ticked;
        return r;
    }

    // 4. A fresh package beside the older one, which it replaces once checked.
    std::unique_ptr<ReportPackage> pkg = buildReportPackage(tr, dir, own->names, keys, options.progress);
    if (!pkg->ok())
        return failed(outcome, pkg->error());
    // Set before the next checks, so that a failure there still reports which records were gone.
    outcome.missing = pkg->missing();
    outcome.packagePath = pkg->targetPath();
    if (pkg->records().empty())
        return failed(outcome, QStringLiteral("选中的成果都已不在数据库中"));
    // Any placement other than over the target counts as a failure, and the exported count is set
    // after this point.
    if (pkg->install(&why) != StagedArchive::Placed::AsTarget)
        return failed(outcome, why);
    outcome.exported = static_cast<long>(pkg->records().size());
    outcome.kind = ReexportOutcome::Kind::Done;
    return outcome;
}

std::vector<AchievementKey> reexportKeys(const std::vector<LedgerRow> &rows, long *ticked) {
    return tickedKeysOnce(rows, [](const LedgerRow &r) { return AchievementKey{r.item4, r.dqdm}; }, ticked);
}

} // namespace vemb
