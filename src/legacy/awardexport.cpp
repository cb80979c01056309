/*
 * Exports award records from jlxx as tab text files in a zip, and supplies the lists and ledger
 * views for choosing them. Both runs check the input, reduce the ticked rows to distinct keys,
 * read the records afresh from the database, and stage an archive named after the own unit before
 * putting it in place. The first export also packs the code table and records the batch in the
 * database; the re-export packs the records alone and writes nothing there. List definitions and
 * file layouts are built once, on first use.
 */
#include "legacy/awardexport.h"

#include "datawindows/definitions.h"
#include "datawindows/schema.h"
#include "export/exportlist.h"
#include "export/exportrun.h"
#include "formats/codec.h"
#include "runtime/fileops.h"
#include "runtime/pointer.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlRecord>

namespace vemb {
namespace {

const QString kWarning = QStringLiteral("警告");
// The same column name has two uses: in the list it carries the user's tick, in a packed record it
// is a flag that awardRecords sets to "0".
const QString kTick = QStringLiteral("item_sjdc");

// The list's columns after the tick, left to right.
const ListHeading kListColumns[] = {
    {"item_dqdm", "单位代码"},   {"item_4", "成果登记号"},    {"xmmc", "项目名称"},
    {"jlmc", "奖励名称"},        {"jldj", "奖励等级"},        {"hjnd", "获奖年度"},
    {"wcdw", "主要完成单位"},    {"wcr", "主要完成人"},       {"check_status", "审核状态"},
    {"outcomebelong", "成果归属"}, {"item_sjdr", "导入标志"},
};

const ListHeading kSortColumns[] = {
    {"item_4", "成果登记号"}, {"xmmc", "项目名称"},     {"jlmc", "奖励名称"}, {"jldj", "奖励等级"},
    {"hjnd", "获奖年度"},     {"wcdw", "主要完成单位"}, {"item_dqdm", "单位代码"},
};

rt::DataWindowDef buildList(bool byYear) {
    UnexportedList l;
    l.name = byYear ? QStringLiteral("d_o_dfjlxx_year") : QStringLiteral("d_o_dfjlxx");
    l.table = kAwardTable;
    l.columns = kListColumns;
    l.byYear = byYear;
    l.tickUpdatable = false;
    return unexportedListDef(l);
}

// Takes the columns in schema order, so a change of that order in the schema changes the text file
// too, and with it the positions 0, 1 and 2 that runAwardExport reads from each record.
rt::TabLayout wholeTableLayout(const QString &table) {
    rt::TabLayout l;
    for (const dw::ColumnDef &c : dw::tableRef(table).columns)
        l.push_back(rt::TabColumn{c.qname(), c.type, c.width, c.scale});
    return l;
}

const QString kFileWord = QStringLiteral("导出文件");

AwardOutcome refused(ExportRefusal which, const QString &text, const QString &title = kRunTitle) {
    return refusedRun<AwardOutcome>(which, text, title, rt::Icon::Exclamation);
}

// recorded: the export run, which records batches (the re-export does not).
AwardOutcome failed(const AwardOutcome &o, const QString &why, bool recorded) {
    return failedRun(o, why, kFileWord, recorded);
}

// An empty callback is allowed, so the runs report their steps without testing for one.
void status(const PackageProgress &progress, const QString &s) {
    if (progress)
        progress(s);
}

// The award records of the keys, in key order, with both flags "0"; a key
// without a record is added to missing.  nullopt with why on failure.
std::optional<std::vector<QVariantList>> awardRecords(rt::Transaction &tr, const std::vector<AchievementKey> &keys,
                                                      std::vector<AchievementKey> *missing, QString *why) {
    // The select list is built from the layout, so value i of a query row belongs to layout column
    // i and the rows can go to the writer unchanged.
    const rt::TabLayout &layout = awardRecordLayout();
    QStringList cols;
    // The layout must contain all four columns: their positions are used further down without a
    // test for -1.
    int c4 = -1, cdq = -1, cdr = -1, cdc = -1;
    for (size_t i = 0; i < layout.size(); ++i) {
        cols << layout[i].name;
        const QString &n = layout[i].name;
        const int at = static_cast<int>(i);
        if (n == QLatin1String("item_4"))
            c4 = at;
        else if (n == QLatin1String("item_dqdm"))
            cdq = at;
        else if (n == QLatin1String("item_sjdr"))
            cdr = at;
        else if (n == QLatin1String("item_sjdc"))
            cdc = at;
    }
    // The separator keeps the two parts of a key apart: "12" with "3" and "1" with "23" would both
    // join to "123" without it. Keys must be distinct, since a repeated key keeps only its last
    // position and the earlier one would be reported as missing. tickedKeys sees to that.
    QHash<QString, qsizetype> wanted;   // key -> position
    for (size_t i = 0; i < keys.size(); ++i)
        wanted.insert(keys[i].item4 + u'\x1f' + keys[i].dqdm, static_cast<qsizetype>(i));
    std::vector<std::optional<QVariantList>> found(keys.size());
    // Reads the table in one pass without a WHERE clause and picks the wanted rows by hash lookup.
    // The order in which the database returns them doesn't matter, because each record is put at
    // the position of its key.
    const bool ok = tr.select(QStringLiteral("SELECT %1 FROM jlxx").arg(cols.join(u", ")), {}, [&](const QSqlRecord &r) {
        const auto it = wanted.constFind(r.value(c4).toString() + u'\x1f' + r.value(cdq).toString());
        if (it == wanted.cend())
            return true;
        QVariantList row;
        row.reserve(static_cast<qsizetype>(layout.size()));
        for (int i = 0; i < r.count(); ++i)
            row << r.value(i);
        // Changes only the copy that goes into the file; the stored record keeps its flags at this
        // point.
        row[cdr] = QStringLiteral("0");
        row[cdc] = QStringLiteral("0");
        found[static_cast<size_t>(*it)] = std::move(row);
        return true;
    });
    if (!ok) {
        *why = QStringLiteral("不能读取要导出的奖励信息：%1").arg(tr.SQLErrText);
        return std::nullopt;
    }
    // Closes the gaps while keeping the order: for keys A, B, C with B no longer stored, out holds
    // A and C, and B is appended to missing.
    std::vector<QVariantList> out;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (found[i])
            out.push_back(std::move(*found[i]));
        else
            missing->push_back(keys[i]);
    }
    return out;
}

std::optional<QByteArray> awardFile(const std::vector<QVariantList> &rows, const rt::TabLayout &layout,
                                    const QString &name, QString *why) {
    rt::TabTextError err;
    std::optional<QByteArray> bytes = rt::writeTabText(rows, layout, name, &err);
    if (!bytes)
        *why = err.message();
    return bytes;
}

// The keys of the ticked rows in list order, each once.
template <typename Row>
std::vector<AchievementKey> tickedKeys(const std::vector<Row> &rows, long *ticked) {
    // Serves both runs: a row of the export list carries a ready key, while a ledger row has its
    // key put together from two fields. The choice is made at compile time, so neither row type
    // needs the other's members.
    return tickedKeysOnce(
        rows,
        [](const Row &r) {
            if constexpr (std::is_same_v<Row, AwardListRow>)
                return r.key;
            else
                return AchievementKey{r.item4, r.dqdm};
        },
        ticked);
}

// The files of the own unit; the refusal when it cannot name them.
std::optional<AwardOutcome> ownFileNames(rt::Transaction &tr, AwardFileNames *names) {
    // The names are filled in only on success; after a refusal the caller's object is unchanged
    // and must not be used.
    QString why;
    const std::optional<QString> code = awardOwnCode(tr, &why);
    if (!code)
        return refused(ExportRefusal::OwnUnit, why);
    *names = awardFileNames(*code);
    return std::nullopt;
}

// The path checks both pages make: no directory, an unusable one, a name
// too long.
std::optional<AwardOutcome> checkPath(const QString &path, const QString &title) {
    // An empty result means the path passed. The path is trimmed here for the checks only, so each
    // run trims it again before building the package path.
    const QString dir = path.trimmed();
    if (dir.isEmpty())
        return refused(ExportRefusal::NoDirectory, QStringLiteral("请输入传输目录"), title);
    if (!rt::isUsableDirectory(dir))
        return refused(ExportRefusal::UnusableDirectory, QStringLiteral("非法路径"), title);
    if (!awardFolderNameFits(dir))
        return refused(ExportRefusal::FolderNameTooLong, QStringLiteral("目录名不得超过7个字符"));
    return std::nullopt;
}

const ExportListDefs &listDefs() {
    // Built on the first call and kept until the program ends, which is why the public functions
    // can hand out references to its parts.
    static const ExportListDefs d{buildList(false), buildList(true),
                                  sortSourceOf(QStringLiteral("d_dfjlxx_sort"), kAwardTable, kSortColumns)};
    return d;
}

// The two files' layouts: every column of their tables, in order.
struct AwardLayouts {
    rt::TabLayout record;
    rt::TabLayout code;
};

const AwardLayouts &layouts() {
    static const AwardLayouts l{wholeTableLayout(kAwardTable), wholeTableLayout(kAwardCodeTable)};
    return l;
}

} // namespace

const rt::DataWindowDef &awardListDef() { return listDefs().all; }

const rt::DataWindowDef &awardYearListDef() { return listDefs().byYear; }

const rt::DataWindowDef &awardSortDef() { return listDefs().sort; }

std::optional<QStringList> awardYears(rt::Transaction &tr, QString *why) {
    std::optional<QStringList> years = unexportedYears(tr, kAwardTable, why);
    if (!years)
        return std::nullopt;
    return inTextOrder(*years);
}

const rt::TabLayout &awardRecordLayout() { return layouts().record; }

const rt::TabLayout &awardCodeLayout() { return layouts().code; }

std::vector<AwardListRow> awardListRows(const rt::DataStore &list) {
    std::vector<AwardListRow> out;
    const long n = list.RowCount();
    out.reserve(static_cast<size_t>(std::max(0L, n)));
    // Column number 0 means the list has no such column. The status, ownership and tick columns
    // may be absent, but the two key columns are read without a test and must be there.
    const int c4 = list.ColumnNumber(QStringLiteral("item_4")), cdq = list.ColumnNumber(QStringLiteral("item_dqdm")),
              cs = list.ColumnNumber(QStringLiteral("check_status")),
              cb = list.ColumnNumber(QStringLiteral("outcomebelong")), ct = list.ColumnNumber(kTick);
    // An absent column and a NULL value both become a null string, which awardExportable then
    // rejects.
    auto text = [&](long r, int c) { return c == 0 || list.IsNull(r, c) ? QString() : list.GetItemString(r, c); };
    for (long r = 1; r <= n; ++r) {
        AwardListRow row;
        row.key = {list.GetItemString(r, c4), list.GetItemString(r, cdq)};
        row.checkStatus = text(r, cs);
        row.outcomeBelong = text(r, cb);
        // Only the text "1" counts as ticked; NULL, any other text or an absent column leaves the
        // row out of the export.
        row.ticked = ct > 0 && !list.IsNull(r, ct) && list.GetItemString(r, ct) == QLatin1String("1");
        out.push_back(std::move(row));
    }
    return out;
}

bool awardExportable(const AwardListRow &row) {
    // Both conditions must hold: a row with status "3" and an empty outcomeBelong is not
    // exportable, nor is one with an owner and another status.
    return !row.checkStatus.isNull() && row.checkStatus == QLatin1String("3") && !row.outcomeBelong.isNull() &&
           !row.outcomeBelong.isEmpty();
}

bool awardFolderNameFits(const QString &path) {
    // Only the last folder of the path is measured. cleanPath drops a trailing slash first, so
    // "/data/abcdefg/" is measured as "abcdefg", length 7, and fits, while "abcdefgh" doesn't. The
    // root directory has no name and fits.
    const QString clean = QDir::cleanPath(path.trimmed());
    const QString name = clean == QLatin1String("/") ? QString() : QFileInfo(clean).fileName();
    return rt::gbkLength(name) <= 7;
}

AwardFileNames awardFileNames(const QString &unitCode) {
    // For unit code "101" the names are jlxx101.TXT for the records, jlxxzdxx101.TXT for the codes
    // and jlxx101.zip for the package. They hold no date or batch, so a later export into the same
    // directory aims at the same package name.
    const QString c = unitCode.trimmed();
    AwardFileNames n;
    n.stem = QStringLiteral("jlxx") + c;
    n.recordFile = n.stem + QStringLiteral(".TXT");
    n.codeFile = QStringLiteral("jlxxzdxx") + c + QStringLiteral(".TXT");
    n.archive = n.stem + QStringLiteral(".zip");
    return n;
}

std::optional<QString> awardOwnCode(rt::Transaction &tr, QString *refusal) {
    const std::optional<OwnUnit> unit = readOwnUnit(tr, refusal);
    if (!unit)
        return std::nullopt;
    // Registration is tested before the form of the code, so that a unit not yet registered is
    // told to register and not that its code is malformed.
    if (!unit->registered) {
        *refusal = QStringLiteral("本单位尚未注册，导出文件不能命名。请先在“用户注册”中登记本单位，再进行导出。");
        return std::nullopt;
    }
    if (!isPackageUnitCode(unit->code)) {
        *refusal = QStringLiteral("本单位的单位代码“%1”不是三位代码，导出文件不能命名。请先在“用户注册”中改正单位代码，再进行导出。")
                       .arg(unit->code.trimmed());
        return std::nullopt;
    }
    return unit->code.trimmed();
}

AwardOutcome runAwardExport(rt::Transaction &tr, const QString &path, const std::vector<AwardListRow> &rows,
                            const AwardExportOptions &options) {
    // Shown from the checks that need the database on, until the run is over.
    std::optional<rt::HourglassGuard> hourglass;
    // 1. Checks.
    if (auto r = checkPath(path, kRunTitle))
        return *r;
    const QString dir = path.trimmed();
    if (rows.empty())
        return refused(ExportRefusal::EmptyList, QStringLiteral("无导出记录，不能进行导出操作！"));
    hourglass.emplace();
    // A single ticked row that isn't exportable refuses the whole run, so the user never gets a
    // package with rows silently left out. Unticked rows are not examined.
    for (const AwardListRow &r : rows)
        if (r.ticked && !awardExportable(r))
            return refused(ExportRefusal::NotAuditedOrAssigned, QStringLiteral("有未审核或未归属成果，不能导出！"));
    long ticked = 0;
    const std::vector<AchievementKey> keys = tickedKeys(rows, &ticked);
    if (keys.empty())
        return refused(ExportRefusal::NothingTicked, QStringLiteral("没有记录被选择导出"), QStringLiteral("提示信息"));
    AwardFileNames names;
    if (auto r = ownFileNames(tr, &names))
        return *r;
    QString why;

    // From here on, ends of the run through failed() also carry the year, the package path and the
    // missing keys gathered so far.
    AwardOutcome outcome;
    // One date serves the year of the batch and the date of the ledger entry. Asking the clock
    // twice could give two different years in a run that passes midnight at the end of December. A
    // valid date in the options replaces the clock.
    const QDate today = options.today.isValid() ? options.today : QDate::currentDate();
    outcome.year = today.toString(QStringLiteral("yyyy"));
    outcome.packagePath = rt::joinPath(dir, names.archive);
    {
        // Finds out before any file is built whether the year has a batch number left. The number
        // computed here is only compared with the limit and not kept.
        const std::optional<QStringList> batches = ledgerBatches(tr, kAwardLedger, outcome.year, &why);
        if (!batches)
            return failed(outcome, why, true);
        if (nextBatchNumber(*batches) > kMaxBatchNumber)
            return refused(ExportRefusal::BatchesUsedUp, QStringLiteral("%1年的导出批次已经到了%2，不能再导出。").arg(outcome.year).arg(kMaxBatchNumber));
    }

    // 2. The two files, packed beside the older package.
    status(options.progress, QStringLiteral("正在准备要导出的数据 ...... "));
    // Records deleted since the list was loaded don't stop the run: their keys go to
    // outcome.missing and the others are exported. Only when none is left does the run fail.
    const std::optional<std::vector<QVariantList>> records = awardRecords(tr, keys, &outcome.missing, &why);
    if (!records)
        return failed(outcome, why, true);
    if (records->empty())
        return failed(outcome, QStringLiteral("选中的奖励信息都已不在数据库中"), true);
    // The code table is packed whole, whatever records were chosen. Its columns are selected in
    // schema order, as awardCodeLayout expects, and the sorting keeps the row order of the file
    // steady between exports.
    std::vector<QVariantList> codeRows;
    if (!tr.select(QStringLiteral("SELECT %1 FROM jlxxzdxx ORDER BY zddm, sort, xxdm")
                       .arg(dw::tableRef(kAwardCodeTable).columnNames().join(u", ")),
                   {}, [&](const QSqlRecord &r) {
                       QVariantList row;
                       for (int i = 0; i < r.count(); ++i)
                           row << r.value(i);
                       codeRows.push_back(std::move(row));
                       return true;
                   }))
        return failed(outcome, QStringLiteral("不能读取奖励代码表：%1").arg(tr.SQLErrText), true);
    const std::optional<QByteArray> recordBytes = awardFile(*records, awardRecordLayout(), names.recordFile, &why);
    if (!recordBytes)
        return failed(outcome, why, true);
    const std::optional<QByteArray> codeBytes = awardFile(codeRows, awardCodeLayout(), names.codeFile, &why);
    if (!codeBytes)
        return failed(outcome, why, true);
    status(options.progress, QStringLiteral("正在打包导出文件，请等候...... "));
    // A folder that bears the package's name can't be replaced by a file, so this is found out
    // while the database is still unchanged.
    if (QFileInfo(outcome.packagePath).isDir())
        return failed(outcome,
                      QStringLiteral("导出文件不能放到 %1：目录中已有名为 %2 的文件夹")
                          .arg(QDir::toNativeSeparators(outcome.packagePath), names.archive),
                      true);
    StagedArchive archive;
    if (!archive.stage(outcome.packagePath,
                       {rt::PackMember::fromBytes(names.recordFile, *recordBytes),
                        rt::PackMember::fromBytes(names.codeFile, *codeBytes)},
                       {recordBytes->size(), codeBytes->size()}, &why))
        return failed(outcome, why, true);
    // Lets the caller end the run at the point where the package is staged but nothing is recorded
    // yet; a non-empty text becomes the reason of the failure.
    if (options.failAfterPackage)
        if (const QString f = options.failAfterPackage(); !f.isEmpty())
            return failed(outcome, f, true);

    // 3. Batch number, ledger rows and exported flags as one unit, the
    // batch noted in the package's journal before the commit; 4. the
    // package replaces the older one only after it.
    status(options.progress, QStringLiteral("正在更新数据库...... "));
    const int c4 = 0;   // item_4, item_dqdm and xmmc lead the award layout
    BatchRecording rec;
    rec.ledgerTable = kAwardLedger;
    rec.recordTable = kAwardTable;
    rec.columns = {QStringLiteral("item_4"), QStringLiteral("item_3"), QStringLiteral("item_dqdm")};
    BatchNote note;
    note.ledgerTable = kAwardLedger;
    note.year = outcome.year;
    for (const QVariantList &r : *records) {
        // The values must follow the order of rec.columns, which is not that of the record:
        // position 2, xmmc, goes into the ledger's item_3, and position 1 into item_dqdm. Since
        // the loop runs over the records found, missing keys get no ledger row and no entry in the
        // note.
        rec.rows.push_back({r.value(c4), r.value(2), r.value(1)});
        note.keys.push_back({r.value(c4).toString(), r.value(1).toString()});
    }
    rec.writeBack = true;
    rec.year = outcome.year;
    rec.today = today;
    const RecordedPlacing placing{static_cast<long>(records->size()), names.archive, kFileWord};
    // rec and note are moved away and must not be used afterwards. The result comes back through
    // outcome, so the return below serves success and failure alike.
    recordAndPlace(tr, archive, std::move(rec), std::move(note), options, placing, outcome);
    return outcome;
}

AwardOutcome runAwardReexport(rt::Transaction &tr, bool batchListOpen, const QString &path,
                              const std::vector<LedgerRow> &rows, const PackageProgress &progress) {
    // Shown from the checks that need the database on, until the run is over.
    std::optional<rt::HourglassGuard> hourglass;
    // Comes before all other checks: while the batch list is open the user has not settled on a
    // batch, so the rows and the path are not looked at yet.
    if (batchListOpen)
        return refused(ExportRefusal::BatchListOpen, QStringLiteral("请确认批次!"), kWarning);
    if (rows.empty())
        return refused(ExportRefusal::EmptyLedger, QStringLiteral("没有记录被导出过，不能进行二次导出！"), kWarning);
    if (auto r = checkPath(path, kWarning))
        return *r;
    const QString dir = path.trimmed();
    long ticked = 0;
    const std::vector<AchievementKey> keys = tickedKeys(rows, &ticked);
    if (keys.empty())
        return refused(ExportRefusal::NothingTicked, QStringLiteral("没有记录被选择导出！！！"));
    hourglass.emplace();
    status(progress, QStringLiteral("正在准备要导出的数据 ...... ") + QString::number(ticked));
    AwardFileNames names;
    if (auto r = ownFileNames(tr, &names))
        return *r;
    QString why;

    AwardOutcome outcome;
    outcome.packagePath = rt::joinPath(dir, names.archive);
    // The files are made from the records as they are stored now, not as they were at the first
    // export. The ledger rows supply only the keys.
    const std::optional<std::vector<QVariantList>> records = awardRecords(tr, keys, &outcome.missing, &why);
    if (!records)
        return failed(outcome, why, false);
    if (records->empty())
        return failed(outcome, QStringLiteral("选中的奖励信息都已不在数据库中"), false);
    const std::optional<QByteArray> bytes = awardFile(*records, awardRecordLayout(), names.recordFile, &why);
    if (!bytes)
        return failed(outcome, why, false);
    status(progress, QStringLiteral("正在打包导出文件，请等候...... "));
    StagedArchive archive;
    // The package is installed only if staging succeeded, and any placing other than under the
    // target name counts as a failure. No database step stands between the two, because this run
    // records nothing.
    if (!archive.stage(outcome.packagePath, {rt::PackMember::fromBytes(names.recordFile, *bytes)}, {bytes->size()},
                       &why) ||
        archive.install(&why) != StagedArchive::Placed::AsTarget)
        return failed(outcome, why, false);
    // Counts the records packed, not the ticks: with five keys of which one is missing, the result
    // is 4.
    outcome.exported = static_cast<long>(records->size());
    outcome.kind = AwardOutcome::Kind::Done;
    return outcome;
}

// ---- the ledger page ------------------------------------------------------

namespace {

// The layout the batch picker re-creates the list from: the achievement
// ledger's without the local number, its column "nf" holding what the
// ledger query puts there, the registration year of the record.
std::span<const LedgerColumn> layoutColumns() {
    // The static object owns the columns that the returned span points to; a local one would leave
    // the caller with a dangling span.
    static const LedgerColumns c = std::move(LedgerColumns(ledgerLayoutColumns()).omitted("item_120"));
    return c;
}

// The ledger list's columns, left to right as the list shows them: the
// tick first, the key carried but not shown; "成果年份" reads the ledger's nf.
std::span<const LedgerColumn> ledgerColumns() {
    static const LedgerColumns c = std::move(LedgerColumns(layoutColumns()).source("nf", "nf"));
    return c;
}

} // namespace

const rt::DataWindowDef &awardLedgerAllDef() {
    static const rt::DataWindowDef d = ledgerViewDef("d_dfjlxx_dcqk", kAwardLedger, ledgerColumns(), false, QString(), {});
    return d;
}

const rt::DataWindowDef &awardLedgerYearBatchDef() {
    // The two arguments must be given in this order when retrieving, first the year and then the
    // batch, to match the placeholders of the condition.
    static const rt::DataWindowDef d = ledgerViewDef("d_dfjlxx_dcqk_nfbc", kAwardLedger, ledgerColumns(), true,
                                                  QStringLiteral("nf = ? AND dcpc = ?"),
                                                  {QStringLiteral("nf"), QStringLiteral("dcpc")});
    return d;
}

const rt::DataWindowDef &awardLedgerLayoutDef() {
    // The definition is adjusted once inside the initializer, so no caller can see it before the
    // presentation is set.
    static const rt::DataWindowDef d = [] {
        rt::DataWindowDef l = ledgerViewDef("d_dfjlxx_dcqk_layout", kAwardLedger, layoutColumns(), true, QString(), {});
        l.presentation = rt::Presentation::Tabular;
        return l;
    }();
    return d;
}

std::vector<rt::SortKey> awardLedgerSort() { return ledgerSort(); }

// Takes its sources from the same column list as awardLedgerLayoutDef, so the values selected line
// up with the columns of that layout. A column added to one must come through layoutColumns to
// reach both.
QString awardLedgerQuery(int batches) { return ledgerQuery(kAwardLedger, ledgerSources(layoutColumns()), batches); }

std::optional<AwardLedgerOpening> awardLedgerOpening(rt::Transaction &tr, QString *why) {
    // A failed read and a ledger without years both give nullopt; in the second case nothing is
    // written to why here.
    const std::optional<QStringList> years = ledgerYears(tr, kAwardLedger, why);
    if (!years || years->isEmpty())
        return std::nullopt;
    AwardLedgerOpening o;
    o.year = years->last();
    // If the batches can't be read, the opening is still returned, with the year set and an empty
    // batch list, from which the default batch is then taken.
    o.batches = ledgerBatchesOfYear(tr, kAwardLedger, o.year, why).value_or(QStringList());
    o.batch = defaultBatch(o.batches);
    return o;
}

} // namespace vemb
