/*
 * Turns the ticked list rows into a packed, numbered batch. runExport checks the input, collects
 * the ticked keys, has the package built and maps the packed records to ledger rows;
 * recordAndPlace then records the batch and installs the archive, with recordBatch doing the
 * database part under the write locks. The staged archive is the state shared between these steps:
 * the batch is noted on it inside the transaction, and it is installed after the commit. Failures
 * travel back as texts, and each stage undoes its own work before returning. Batch numbers are
 * read twice, once to refuse early and once under the locks to decide.
 */
#include "export/exportrun.h"

#include "formats/codec.h"
#include "runtime/fileops.h"
#include "runtime/pointer.h"
#include "runtime/writelock.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>

namespace vemb {
namespace {

// The keys of the records a batch names, for the re-check under the lock.
const QString kBatchKeys = QStringLiteral("vemb10_batch_keys");
// Put into the failure and placement messages as the name of the file concerned; recordAndPlace
// receives it through RecordedPlacing, so another run can pass a different word.
const QString kFileWord = QStringLiteral("上报文件");

// The outcomes carry their message; the window shows it once the run is
// over and everything of it has been undone.
ExportOutcome refused(ExportRefusal which, const QString &text, const QString &title = kRunTitle) {
    return refusedRun<ExportOutcome>(which, text, title);
}

ExportOutcome failed(const ExportOutcome &o, const QString &why) { return failedRun(o, why, kFileWord, true); }

} // namespace

// The whole trimmed text is compared, so " 1 " is unclassified while "15" is classified. An
// unknown or missing level falls on the classified side and leads to the question rather than to a
// silent export.
bool isClassified(const QString &item1) {
    const QString s = item1.trimmed();
    return s != QLatin1String("1") && s != QLatin1String("5");
}

// Compares by value: for "2", "10" and " 7 " the result is 11, where a comparison as text would
// have picked "7" as the greatest. Gaps are not filled, so 1 and 5 give 6.
int nextBatchNumber(const QStringList &batchesOfYear) {
    qlonglong greatest = 0;
    for (const QString &b : batchesOfYear) {
        bool ok = false;
        const QString t = b.trimmed();
        const qlonglong n = t.toLongLong(&ok);
        // A text with a sign is left out even where it parses, so "+12" does not count. Zero never
        // exceeds the starting value, and a number too large for qlonglong fails to parse and is
        // skipped.
        if (ok && n > greatest && !t.startsWith(u'+') && !t.startsWith(u'-'))
            greatest = n;
    }
    // Capping before adding one keeps the cast to int in range however large a stored number is. A
    // full year therefore yields 10000, which callers recognise as greater than kMaxBatchNumber.
    return static_cast<int>(std::min<qlonglong>(greatest, kMaxBatchNumber) + 1);
}

std::optional<QStringList> ledgerBatches(rt::Transaction &tr, const QString &year, QString *why) {
    return ledgerBatches(tr, QStringLiteral("dcqkk"), year, why);
}

// The table name becomes part of the SQL text, since a name cannot be a bound parameter; callers
// must pass a fixed table name, never user input. DISTINCT matters because a batch has one ledger
// row per record, all with the same dcpc. An empty list means a year without batches, while
// nullopt means the read failed.
std::optional<QStringList> ledgerBatches(rt::Transaction &tr, const QString &ledgerTable, const QString &year,
                                         QString *why) {
    QStringList out;
    const bool ok = tr.select(QStringLiteral("SELECT DISTINCT dcpc FROM %1 WHERE nf = ?").arg(ledgerTable), {year},
                              [&](const QSqlRecord &r) {
                                  out << r.value(0).toString();
                                  return true;
                              });
    if (!ok) {
        if (why)
            *why = tr.SQLErrText;
        return std::nullopt;
    }
    return out;
}

// refusal must not be null: the agency branch writes through it without a check.
std::optional<OwnPackage> ownPackage(rt::Transaction &tr, QString *refusal) {
    const std::optional<OwnUnit> unit = readOwnUnit(tr, refusal);
    if (!unit)
        return std::nullopt;
    OwnPackage p;
    p.agency = unit->agency();
    // The code's form is checked for an agency alone; any other unit goes on to the package names
    // with its code as read.
    if (p.agency && !isPackageUnitCode(unit->code)) {
        *refusal = QStringLiteral("本单位是管理机构，但单位代码“%1”不是三位代码，上级单位不能导入这样的上报文件。"
                                  "请先在“用户注册”中改正单位代码，再进行导出。")
                       .arg(unit->code.trimmed());
        return std::nullopt;
    }
    p.names = reportPackageNames(unit->level, unit->code);
    return p;
}

// Stops at the first character that does not fit, so the result is always a prefix: eleven Chinese
// characters of two bytes each keep ten, and 19 ASCII letters followed by a Chinese character keep
// just the 19 letters.
QString ledgerLocalNumber(const QString &item120) {
    if (item120.isNull())
        return QString();
    QString out;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < item120.size();) {
        // A surrogate pair is measured and copied as one character, so the cut cannot leave half
        // of it behind.
        const qsizetype n = (item120[i].isHighSurrogate() && i + 1 < item120.size()) ? 2 : 1;
        const qsizetype len = rt::gbkLength(QStringView(item120).mid(i, n));
        if (bytes + len > 20)
            break;
        out += QStringView(item120).mid(i, n);
        bytes += len;
        i += n;
    }
    return out;
}

QString exportedElsewhereMessage(long records) {
    return QStringLiteral("选中的成果中有%1项已由其他工作站导出，本次导出没有进行。请重新打开数据导出窗口，"
                          "在未导出成果中重新选择后再导出。")
        .arg(records);
}

QString unplacedPackageMessage(const QString &batch, const QString &why, StagedArchive::Placed placed,
                               const QString &placedPath, const QString &stagedPath, const QString &targetName,
                               const QString &fileWord) {
    // The arguments go in with one arg call, which replaces all markers in a single pass. Chained
    // calls would also replace a "%2" that happened to occur inside why or a path.
    QString text = QStringLiteral("第%1批导出已记入导出台账，但%2未能放到导出目录中：%3").arg(batch, fileWord, why);
    if (placed == StagedArchive::Placed::Visible)
        text += QStringLiteral("\n%1已保存为 %2，请改名为 %3 后再上报。")
                    .arg(fileWord, QDir::toNativeSeparators(placedPath), targetName);
    else if (!stagedPath.isEmpty())
        text += QStringLiteral("\n%1暂存为 %2，下次打开数据导出窗口或下次启动时将再次放置。")
                    .arg(fileWord, QDir::toNativeSeparators(stagedPath));
    return text;
}

// Returns with batch set only after a successful commit. On every other path why holds the reason,
// and refusal tells the case of records exported elsewhere from the remaining failures.
RecordedBatch recordBatch(rt::Transaction &tr, const BatchRecording &rec) {
    RecordedBatch out;
    auto fail = [&](const QString &reason) {
        out.why = reason;
        return out;
    };
    // The keys of the rows, for the re-check.
    const qsizetype c4 = rec.columns.indexOf(QStringLiteral("item_4")),
                    cdq = rec.columns.indexOf(QStringLiteral("item_dqdm"));
    std::vector<AchievementKey> keys;
    keys.reserve(rec.rows.size());
    for (const QVariantList &r : rec.rows)
        keys.push_back({r.value(c4).toString(), r.value(cdq).toString()});
    QString e;
    if (!loadKeyTable(tr, kBatchKeys, keys, &e))
        return fail(QStringLiteral("不能读取要导出的成果：%1").arg(e));
    // Declared before the locked scope, so on every return it is destroyed after that scope.
    KeyTableGuard keysGuard{tr, kBatchKeys};
    const long expected = static_cast<long>(rec.rows.size());

    // Every writer of the ledger and of the records holds their locks, so
    // the greatest batch read here is still the greatest at the commit, and
    // what the re-check finds of the records still holds then: every one
    // still there and, when written back, still unexported.  The keys are
    // joined to the records by the records' own key.
    rt::LockedScope t(tr, {rec.ledgerTable, rec.recordTable}, [&](rt::Transaction &x) -> QString {
        // The -1 marks a count that was never delivered, which is treated as a failed read. With
        // no matching records the sum is NULL and converts to 0.
        long present = -1, unexported = -1;
        const bool read = x.select(QStringLiteral("SELECT count(*), sum(CASE WHEN r.item_sjdc = '0' THEN 1 ELSE 0 END) "
                                                  "FROM %1 k JOIN %2 r ON r.item_4 = k.item_4 AND r.item_dqdm = "
                                                  "k.item_dqdm")
                                       .arg(kBatchKeys, rec.recordTable),
                                   {}, [&](const QSqlRecord &r) {
                                       present = static_cast<long>(r.value(0).toLongLong());
                                       unexported = static_cast<long>(r.value(1).toLongLong());
                                       return true;
                                   });
        if (!read || present < 0)
            return QStringLiteral("不能读取要导出的成果：%1").arg(x.SQLErrText);
        // Tested before the flags, so that past this point every record exists and expected minus
        // unexported counts exported ones alone: 5 packed with 3 still '0' reports 2.
        if (present != expected)
            return QStringLiteral("导出期间有成果被删除，请重新导出");
        if (rec.writeBack && unexported != expected) {
            // Set on the outer result from inside the re-check; the fail call after the scope
            // keeps it, and recordAndPlace chooses its outcome by it.
            out.refusal = ExportRefusal::ExportedElsewhere;
            return exportedElsewhereMessage(expected - unexported);
        }
        return QString();
    });
    if (!t.ok())
        return fail(t.refused() ? t.refusal() : tr.SQLErrText);
    // The reason is built before the rollback runs, so an error text taken from tr is that of the
    // failed statement and not of the rollback.
    auto rollBack = [&](const QString &reason) {
        t.rollback();
        return fail(reason);
    };
    // Read again although runExport has looked already: another desk may have added batches while
    // the package was being built. For the same reason the limit is tested again below.
    const std::optional<QStringList> batches = ledgerBatches(tr, rec.ledgerTable, rec.year, &e);
    if (!batches)
        return rollBack(e);
    const int number = nextBatchNumber(*batches);
    if (number > kMaxBatchNumber)
        return rollBack(QStringLiteral("%1年的导出批次已经到了%2").arg(rec.year).arg(kMaxBatchNumber));
    const QString batch = QString::number(number);

    std::vector<QVariantList> ledger;
    ledger.reserve(rec.rows.size());
    // The three leading values must stay in the order of dcpc, nf and sj in the column list below,
    // and each row in the order of rec.columns, because insertRows gets values and names as
    // separate lists.
    for (const QVariantList &r : rec.rows)
        ledger.push_back(QVariantList{batch, rec.year, rec.today} + r);
    if (!insertRows(tr, rec.ledgerTable,
                    QStringList{QStringLiteral("dcpc"), QStringLiteral("nf"), QStringLiteral("sj")} + rec.columns,
                    ledger, &e))
        return rollBack(QStringLiteral("不能写入导出台账：%1").arg(e));
    if (rec.writeBack) {
        // The records the new ledger rows name.
        const QString named = QStringLiteral("EXISTS (SELECT 1 FROM %2 d WHERE d.dcpc = ? AND d.nf = ? AND d.item_4 = "
                                             "%1.item_4 AND d.item_dqdm = %1.item_dqdm)")
                                  .arg(rec.recordTable, rec.ledgerTable);
        // Rows already flagged are not touched, so the affected row count equals the number of
        // records this batch really took. The batch number is new for the year, so the EXISTS test
        // matches just the ledger rows inserted above.
        if (!tr.exec(QStringLiteral("UPDATE %1 SET item_sjdc = '1' WHERE item_sjdc = '0' AND %2")
                         .arg(rec.recordTable, named),
                     {batch, rec.year}))
            return rollBack(QStringLiteral("不能写入导出标志：%1").arg(tr.SQLErrText));
        // Under the lock the re-check still holds; a server whose locks are
        // only its own transaction's is caught here.
        if (tr.SQLNRows != expected) {
            out.refusal = ExportRefusal::ExportedElsewhere;
            // A negative row count is taken as 0, so the message never names more records than
            // were packed.
            return rollBack(exportedElsewhereMessage(expected - std::max(0L, tr.SQLNRows)));
        }
    }
    if (rec.failBeforeCommit)
        if (const QString f = rec.failBeforeCommit(); !f.isEmpty())
            return rollBack(f);
    // Kept as the last step before the commit: once the batch is noted, nothing but the commit
    // itself can still fail, and that case is what settleFailedCommit looks up.
    if (rec.beforeCommit)
        if (const QString f = rec.beforeCommit(batch); !f.isEmpty())
            return rollBack(f);
    // A reported failure does not prove that nothing was stored. The batch stays unset here, and
    // the caller has to settle the question before it removes the archive.
    if (!t.commit())
        return fail(tr.SQLErrText.isEmpty() ? QStringLiteral("事务提交失败") : tr.SQLErrText);
    traceStaging(QStringLiteral("commit"));
    out.batch = batch;
    return out;
}

// outcome refers to the base part of the caller's object, so the assignments below replace the
// common fields and leave those of a derived outcome, such as agency, as they are.
void recordAndPlace(rt::Transaction &tr, StagedArchive &archive, BatchRecording rec, BatchNote note,
                    const RecordingRunOptions &options, const RecordedPlacing &placing, BatchRunOutcome &outcome) {
    rec.failBeforeCommit = options.failBeforeCommit;
    // Captures note, archive and the error text by reference, which works because recordBatch
    // calls it before this function returns. The batch number is filled in here since it is not
    // known until the locks are held.
    rec.beforeCommit = [&](const QString &batch) {
        note.batch = batch;
        QString e;
        return archive.noteBatch(note, &e) ? QString() : e;
    };
    const RecordedBatch recorded = recordBatch(tr, rec);
    QString why = recorded.why;
    if (!recorded.batch) {
        // Noted and not committed?  A failed commit may have gone in after
        // all (a connection lost on the way): the ledger says.
        if (const auto settled = archive.settleFailedCommit(tr); !settled.empty()) {
            outcome = failedRun(outcome, why, placing.fileWord, true);
            outcome.message = settled.front().message;
            return;
        }
        // Everything else leaves no temporary archive when the user reads why.
        archive.discard();
        if (recorded.refusal == ExportRefusal::ExportedElsewhere) {
            BatchRunOutcome r = refusedRun<BatchRunOutcome>(recorded.refusal, why, kRunTitle, rt::Icon::Exclamation);
            // The refusal is a fresh outcome, so the year has to be carried over by hand; the
            // package path and the missing count set earlier are dropped with the old one.
            r.year = outcome.year;
            outcome = r;
            return;
        }
        outcome = failedRun(outcome, why, placing.fileWord, true);
        return;
    }
    // Set before the placing, so that an outcome that fails from here on still shows the batch as
    // recorded.
    outcome.batch = *recorded.batch;
    outcome.exported = placing.records;
    if (options.crashAfterCommit)
        if (const QString f = options.crashAfterCommit(); !f.isEmpty()) {
            archive.abandon();
            outcome.kind = RunKind::Failed;
            return;
        }

    // Taken before install, so that the message can still name the temporary file when the placing
    // stays pending.
    const QString staged = archive.temporaryPath();
    const StagedArchive::Placed placed = archive.install(&why);
    if (placed != StagedArchive::Placed::AsTarget) {
        outcome.kind = RunKind::Failed;
        outcome.title = kRunTitle;
        outcome.icon = rt::Icon::StopSign;
        outcome.why = why;
        if (placed == StagedArchive::Placed::Visible)
            outcome.packagePath = archive.placedPath();
        outcome.message = unplacedPackageMessage(outcome.batch, why, placed, archive.placedPath(),
                                                 placed == StagedArchive::Placed::Pending ? staged : QString(),
                                                 placing.targetName, placing.fileWord);
        return;
    }
    outcome.kind = RunKind::Done;
}

// Returns at the first check that fails. After a Question the caller runs it again with
// classifiedConfirmed set, and all checks are repeated, since nothing is kept between the two
// calls.
ExportOutcome runExport(rt::Transaction &tr, const QString &path, const std::vector<ExportListRow> &rows,
                        const ExportOptions &options) {
    // Shown from the checks that need the database on, until the run is over.
    std::optional<rt::HourglassGuard> hourglass;
    // 1. Checks.  A path of blanks is no path.
    const QString dir = path.trimmed();
    if (dir.isEmpty())
        return refused(ExportRefusal::NoDirectory, QStringLiteral("请输入传输目录"));
    if (!rt::isUsableDirectory(dir))
        return refused(ExportRefusal::UnusableDirectory, QStringLiteral("非法路径"));
    if (rows.empty())
        return refused(ExportRefusal::EmptyList, QStringLiteral("无导出记录，不能进行导出操作！"));

    hourglass.emplace();
    bool classified = false;
    std::vector<AchievementKey> keys;
    // Keys are collected in list order. Only ticked rows count towards the question, so an
    // unticked classified row does not raise it.
    for (const ExportListRow &r : rows) {
        if (!r.ticked)
            continue;
        keys.push_back(r.key);
        classified = classified || isClassified(r.item1);
    }
    if (classified && !options.classifiedConfirmed) {
        ExportOutcome o;
        o.kind = ExportOutcome::Kind::Question;
        o.question = classifiedQuestion();
        return o;
    }
    if (keys.empty())
        return refused(ExportRefusal::NothingTicked, QStringLiteral("没有记录被选择导出"), QStringLiteral("提示信息"));

    QString why;
    const std::optional<OwnPackage> own = ownPackage(tr, &why);
    if (!own)
        return refused(ExportRefusal::OwnUnit, why);
    ExportOutcome outcome;
    outcome.agency = own->agency;

    // nf and sj of every ledger row come from this one date.
    const QDate today = options.today.isValid() ? options.today : QDate::currentDate();
    // Year and ledger date come from the same value; a run that passes midnight on New Year's Eve
    // cannot get the number of one year and the date of another.
    outcome.year = today.toString(QStringLiteral("yyyy"));
    {
        const std::optional<QStringList> batches = ledgerBatches(tr, outcome.year, &why);
        if (!batches)
            return failed(outcome, why);
        // Refusing here spares the user the building of a package that could not be numbered.
        if (nextBatchNumber(*batches) > kMaxBatchNumber)
            return refused(ExportRefusal::BatchesUsedUp, QStringLiteral("%1年的导出批次已经到了%2，不能再导出。").arg(outcome.year).arg(kMaxBatchNumber));
    }

    // 2. The package, beside the older one.  A name taken by a folder is
    // refused before anything is built.
    if (QFileInfo(rt::joinPath(dir, own->names.archiveName())).isDir())
        return failed(outcome, QStringLiteral("上报文件不能放到 %1：目录中已有名为 %2 的文件夹")
                                   .arg(QDir::toNativeSeparators(rt::joinPath(dir, own->names.archiveName())),
                                        own->names.archiveName()));
    std::unique_ptr<ReportPackage> pkg = buildReportPackage(tr, dir, own->names, keys, options.progress);
    if (!pkg->ok())
        return failed(outcome, pkg->error());
    // Everything below that fails before the commit leaves no temporary
    // archive and no transaction open when the user reads why.
    auto drop = [&](const QString &reason) {
        pkg->discard();
        return failed(outcome, reason);
    };
    // Filled in before the later steps, so failures from here on are built from an outcome that
    // already has the count and the path.
    outcome.missing = pkg->missing();
    outcome.packagePath = pkg->targetPath();
    if (pkg->records().empty())
        return drop(QStringLiteral("选中的成果都已不在数据库中"));
    if (options.failAfterPackage)
        if (const QString f = options.failAfterPackage(); !f.isEmpty())
            return drop(f);

    // 3. Batch number, ledger rows and exported flags as one unit, the
    // batch noted beside the package's journal before the commit; 4. the
    // package replaces the older one only after it.
    if (options.progress)
        options.progress(QStringLiteral("正在更新数据库...... "));
    BatchRecording rec;
    rec.ledgerTable = QStringLiteral("dcqkk");
    rec.recordTable = QStringLiteral("vemb");
    // The rows pushed below follow this order. recordBatch looks up item_4 and item_dqdm here to
    // find the keys, so neither may be removed or renamed.
    rec.columns = {QStringLiteral("item_4"), QStringLiteral("item_3"), QStringLiteral("item_dqdm"),
                   QStringLiteral("item_120")};
    rec.rows.reserve(pkg->records().size());
    BatchNote note;
    note.ledgerTable = rec.ledgerTable;
    note.year = outcome.year;
    for (const PackagedRecord &r : pkg->records()) {
        // A null text is passed as an empty QVariant, which keeps it distinct from an empty
        // string.
        rec.rows.push_back({r.key.item4, r.item3.isNull() ? QVariant() : r.item3, r.key.dqdm,
                            r.item120.isNull() ? QVariant() : ledgerLocalNumber(r.item120)});
        note.keys.push_back(r.key);
    }
    // For a unit that is not an agency the flag stays '0': its records remain in the unexported
    // list and can go into a later batch again.
    rec.writeBack = outcome.agency;
    rec.year = outcome.year;
    rec.today = today;
    // The number reported as exported is that of the packed records: with 10 ticked and 1 deleted
    // before packing it is 9.
    const RecordedPlacing placing{static_cast<long>(pkg->records().size()), own->names.archiveName(), kFileWord};
    recordAndPlace(tr, pkg->archive(), std::move(rec), std::move(note), options, placing, outcome);
    return outcome;
}

} // namespace vemb
