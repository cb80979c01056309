/*
 * Exports the achievements ticked in a query, either as one report package or as a text file with
 * dBASE tables. Both ways pass startExport first and answer with a QueryExportOutcome: Refused
 * when a check stops them before any work, Failed when a later step breaks, Done with the names of
 * the files. The dBASE export prepares its files in a private folder and copies them over when
 * they are finished. Its rows, the main layout, the staging table and the record fields are
 * matched by column position, so their orders must agree.
 */
#include "queryexport/queryexport.h"

#include "datawindows/schema.h"
#include "formats/codec.h"
#include "runtime/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace vemb {
namespace {

const QString kKeys = QStringLiteral("vemb10_query_keys");

// For message texts only; the file calls take the path as it is.
QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// focusPath is set for errors in the path entry, which lets a caller tell them from a missing tick
// or an unfit unit.
QueryExportOutcome refused(const QString &text, bool focusPath = false) {
    QueryExportOutcome o;
    o.kind = QueryExportOutcome::Kind::Refused;
    o.message = text;
    o.focusPath = focusPath;
    return o;
}

// The outcome comes in by value and goes out again, so whatever was gathered before the failure
// (files written, missing keys, cuts) still reaches the caller.
QueryExportOutcome failed(QueryExportOutcome o, const QString &text) {
    o.kind = QueryExportOutcome::Kind::Failed;
    o.message = text;
    o.icon = rt::Icon::Exclamation;
    return o;
}

// The own unit, refused when a management agency has no code its
// receivers could take.
std::optional<QueryExportOutcome> readUnit(rt::Transaction &tr, OwnUnit *unit) {
    QString why;
    const std::optional<OwnUnit> u = readOwnUnit(tr, &why);
    if (!u)
        return refused(why);
    // Only an agency is held to the code rule: the code "12" stops an agency's export, while a
    // unit that is no agency goes on with it.
    if (u->agency() && !isPackageUnitCode(u->code))
        return refused(QStringLiteral("本单位是管理机构，但单位代码“%1”不是三位代码，上级单位不能导入这样的文件。"
                                      "请先在“用户注册”中改正单位代码，再进行导出。")
                           .arg(u->code.trimmed()));
    *unit = *u;
    // Here nullopt means "go on"; *unit is filled in this case alone.
    return std::nullopt;
}

// The checks both exports make first (checkQueryExport), then the own unit.
std::optional<QueryExportOutcome> startExport(rt::Transaction &tr, const QString &path, const QuerySelection &selection,
                                              OwnUnit *unit) {
    // The checks on path and ticks need no database, so they come before the unit is read.
    if (auto r = checkQueryExport(path, selection))
        return r;
    return readUnit(tr, unit);
}

// Turns a column's type into a dBASE field. Text keeps its width, while numbers need extra places:
// a numeric of width 8 and scale 2 becomes length 10, and one of scale 0 becomes length 9.
rt::DbaseField fieldOf(const rt::TabColumn &c, const QString &name) {
    const auto field = [&name](char type, int length, int decimals = 0) {
        return rt::DbaseField{name, type, length, decimals};
    };
    switch (c.type) {
    case rt::ColType::Char:
        return field('C', c.width);
    // The record holds only a ten-place block number; the text itself stands in the memo file.
    case rt::ColType::LongVarchar:
        return field('M', 10);
    case rt::ColType::Date:
        return field('D', 8);
    // Eleven places take the longest 32-bit value with its sign, -2147483648.
    case rt::ColType::Integer:
        return field('N', 11);
    case rt::ColType::Numeric:
        // The digits, a sign and, with decimals, the point.
        return field('N', c.width + (c.scale > 0 ? 2 : 1), c.scale);
    }
    return field(rt::DbaseField().type, 0);
}

// Copies a finished file from the staging folder over its namesake in the
// target, through a temporary file of its own beside it (unique to this
// desk and run), flushed and renamed into place.
bool copyIntoTarget(const QString &from, const QString &dir, const QString &name, QString *why) {
    const QString target = rt::joinPath(dir, name);
    QString err;
    if (!rt::copyFileReplace(from, target, &err)) {
        *why = QStringLiteral("不能写入文件 %1：%2").arg(shown(target), err);
        return false;
    }
    return true;
}

// c4 and cdq are the positions of item_4 and item_dqdm in the row's own layout. They are used as
// indexes unchecked, so both columns must exist there.
QString keyText(const ReportRow &row, int c4, int cdq) {
    return QStringLiteral("登记号 %1，单位代码 %2")
        .arg(row[static_cast<size_t>(c4)].trimmed(), row[static_cast<size_t>(cdq)].trimmed());
}

// The staging table holds the exported records, in one transaction.
bool stage(rt::Transaction &tr, const std::vector<ReportRow> &rows, const QueryExportOptions &options, QString *why) {
    // The staged records are this desk's own (a temporary table): filling
    // them only reads the database.
    const dw::TableDef &t = dw::tableRef(u"vembdbf");
    if (!dw::useConnectionTable(tr, u"vembdbf")) {
        *why = tr.SQLErrText;
        return false;
    }
    // The returns before commit() rely on the end of the scope to drop what was done.
    rt::TransactionScope scope(tr, rt::Transaction::Intent::Read);
    if (!scope.ok()) {
        *why = tr.SQLErrText;
        return false;
    }
    // A hook for forcing a failure: a text that is not empty is taken as the error, before any row
    // is touched.
    if (options.failStaging)
        if (const QString f = options.failStaging(); !f.isEmpty()) {
            *why = f;
            return false;
        }
    // The table can still hold the rows of an earlier export on this connection; without the
    // delete they would mix with the new ones.
    if (!tr.exec(QStringLiteral("DELETE FROM vembdbf"))) {
        *why = tr.SQLErrText;
        return false;
    }
    std::vector<QVariantList> values;
    values.reserve(rows.size());
    for (const ReportRow &r : rows) {
        QVariantList v;
        v.reserve(static_cast<qsizetype>(r.size()));
        // A null string is stored as NULL and an empty one as empty text, so the two stay
        // distinct.
        for (const QString &s : r)
            v << (s.isNull() ? QVariant() : QVariant(s));
        values.push_back(std::move(v));
    }
    // The values go in by position, so each row must have its columns in the order of
    // columnNames().
    if (!insertRows(tr, t.qname(), t.columnNames(), values, why))
        return false;
    if (!scope.commit()) {
        *why = tr.SQLErrText;
        return false;
    }
    return true;
}

} // namespace

std::optional<QueryExportOutcome> checkQueryExport(const QString &path, const QuerySelection &selection) {
    // Only an entry with nothing in it gets this message. Blanks alone pass here, become empty
    // when trimmed and are refused below as an invalid path.
    if (path.isEmpty())
        return refused(QStringLiteral("请输入传输目录"), true);
    const QString dir = path.trimmed();
    // Whether the folder can be written is not asked here; both exports test that later and report
    // it as Failed, not Refused.
    if (dir.isEmpty() || !QFileInfo(dir).isDir() || !QDir(dir).isReadable())
        return refused(QStringLiteral("非法路径"), true);
    if (!selection.anyShownRowTicked())
        return refused(QStringLiteral("无导出记录，不能进行导出操作！"));
    return std::nullopt;
}

QueryExportOutcome writeQueryPackage(rt::Transaction &tr, const QString &path, const QuerySelection &selection,
                                     const QueryExportOptions &options) {
    OwnUnit unit;
    if (auto r = startExport(tr, path, selection, &unit))
        return *r;
    QueryExportOutcome o;
    o.directory = rt::joinPath(path.trimmed(), QString());
    if (!rt::isUsableDirectory(path.trimmed()))
        return failed(o, QStringLiteral("目录 %1 不能写入").arg(shown(path.trimmed())));
    const ReportPackageNames names = reportPackageNames(unit.level, unit.code);
    const std::vector<AchievementKey> keys = selection.chosenKeys();
    std::unique_ptr<ReportPackage> pkg = buildReportPackage(tr, path.trimmed(), names, keys, options.progress);
    if (!pkg->ok())
        return failed(o, QStringLiteral("上报文件没有生成：%1").arg(pkg->error()));
    // Set before the test for an empty package, so that failure also carries the keys that were
    // not found.
    o.missing = pkg->missing();
    if (pkg->records().empty()) {
        // The package has been built even though it has no record, so it is dropped instead of
        // installed.
        pkg->discard();
        return failed(o, QStringLiteral("选中的成果都已不在数据库中，没有生成上报文件。"));
    }
    QString why;
    // Any placing other than AsTarget counts as a failure, with the reason taken from install.
    if (pkg->install(&why) != StagedArchive::Placed::AsTarget)
        return failed(o, why);
    o.kind = QueryExportOutcome::Kind::Done;
    o.files << names.archiveName();
    return o;
}

// With the code "123" the names are vemb123.TXT, vemb123.dbf and vemb123.dbt; without a code they
// are vemb.TXT, vemb.dbf and vemb.dbt.
DbaseExportNames dbaseExportNames(const ReportPackageNames &names) {
    DbaseExportNames n;
    const QString stem = names.coded ? QStringLiteral("vemb") + names.code : QStringLiteral("vemb");
    n.mainText = stem + QStringLiteral(".TXT");
    // The child names follow the order of kChildMembers. writeDbaseFiles walks the same list and
    // takes the names by a running index, so the order must not change on one side only.
    for (ReportMember m : kChildMembers) {
        const ReportMemberDef &d = reportMember(m);
        n.childTables << (names.coded ? QString::fromLatin1(d.codedStem) + names.code : QString::fromLatin1(d.fixedStem)) +
                             QStringLiteral(".DBF");
    }
    n.table = stem + QStringLiteral(".dbf");
    n.memo = stem + QStringLiteral(".dbt");
    return n;
}

std::vector<rt::DbaseField> dbaseChildFields(ReportMember member) {
    std::vector<rt::DbaseField> out;
    // The fields made so far are passed along with each name, so a shortened name can be checked
    // against those already given.
    for (const rt::TabColumn &c : reportLayout(member))
        out.push_back(fieldOf(c, rt::dbaseFieldName(c.name, out)));
    return out;
}

// Built once, at the first call. The fields stand in the column order of vembdbf, and callers
// index them by a column's position.
const std::vector<rt::DbaseField> &dbaseRecordFields() {
    static const std::vector<rt::DbaseField> fields = [] {
        std::vector<rt::DbaseField> out;
        for (const dw::ColumnDef &c : dw::tableRef(u"vembdbf").columns) {
            rt::TabColumn tc{c.qname(), c.type, c.width, c.scale};
            QString name;
            // A dBASE field name has at most ten characters. Cut to ten, this column and the next
            // one tested would both read "cgtxxs_qt_", so each gets a fixed name.
            if (c.qname() == QLatin1String("cgtxxs_qt_sm_yy"))
                name = QStringLiteral("cgtxxs_qty");
            else if (c.qname() == QLatin1String("cgtxxs_qt_sm_rj"))
                name = QStringLiteral("cgtxxs_qtr");
            else
                name = rt::dbaseFieldName(c.qname(), out);
            rt::DbaseField f = fieldOf(tc, name);
            // This field is 50 wide whatever width the table definition gives.
            if (c.qname() == QLatin1String("item_127"))
                f.length = 50;
            out.push_back(f);
        }
        return out;
    }();
    return fields;
}

QString dbaseDoneMessage(const QueryExportOutcome &o) {
    QString text = QStringLiteral("导出完成！！！");
    if (!o.missing.empty())
        text += QStringLiteral("\n\n%1条选中的成果已不在数据库中，没有导出。").arg(o.missing.size());
    if (!o.cuts.isEmpty()) {
        text += QStringLiteral("\n\n以下数据超出了dBASE字段的宽度，已在字段宽度处截短：");
        // At most 20 cuts are listed. With 25 there are 20 lines and a closing line that gives the
        // total of 25; with exactly 20 there is no closing line.
        const qsizetype shownCuts = std::min<qsizetype>(o.cuts.size(), 20);
        for (qsizetype i = 0; i < shownCuts; ++i)
            text += u'\n' + o.cuts[i];
        if (o.cuts.size() > shownCuts)
            text += QStringLiteral("\n…… 共%1处").arg(o.cuts.size());
    }
    return text;
}

QueryExportOutcome writeDbaseFiles(rt::Transaction &tr, const QString &path, const QuerySelection &selection,
                                   const QueryExportOptions &options) {
    OwnUnit unit;
    if (auto r = startExport(tr, path, selection, &unit))
        return *r;
    auto status = [&](const QString &s) {
        if (options.progress)
            options.progress(s);
    };
    QueryExportOutcome o;
    const QString dir = path.trimmed();
    o.directory = rt::joinPath(dir, QString());
    if (!rt::isUsableDirectory(dir))
        return failed(o, QStringLiteral("目录 %1 不能写入").arg(shown(dir)));
    const ReportPackageNames names = reportPackageNames(unit.level, unit.code);
    const DbaseExportNames files = dbaseExportNames(names);

    // Everything is written in a private folder first.
    QTemporaryDir staging(QDir(QDir::tempPath()).filePath(QStringLiteral("vemb10-dbase-XXXXXX")));
    if (!staging.isValid())
        return failed(o, QStringLiteral("不能建立dBASE文件的暂存目录：%1").arg(staging.errorString()));
    // Canonical paths are compared, so a symbolic link to the staging folder counts as that
    // folder.
    if (QFileInfo(staging.path()).canonicalFilePath() == QFileInfo(dir).canonicalFilePath())
        return failed(o, QStringLiteral("导出目录不能是暂存目录"));

    // Shared by the steps below: a walk or copy that fails leaves its reason here, and notFinished
    // reads it by reference.
    QString why;
    // A walk that stopped, or its writer that could not finish its file.
    const auto notFinished = [&](bool walked, auto &writer) -> std::optional<QueryExportOutcome> {
        // The walk is judged first. After a stopped walk the writer is not finished, and the
        // reason reported is the walk's.
        if (!walked)
            return failed(o, QStringLiteral("数据没有导出：%1").arg(why));
        if (!writer.finish())
            return failed(o, writer.error());
        return std::nullopt;
    };
    const std::vector<AchievementKey> keys = selection.chosenKeys();
    PackageRowWalk walk(tr, kKeys, keys);
    // The main walk and the child walks all work from these keys, so loading them comes first.
    if (!walk.loadKeys(&why))
        return failed(o, why);

    // 1. The records: the main text, kept for the staging table and the table.
    const rt::TabLayout &mainLayout = reportLayout(ReportMember::Main);
    const int c4 = layoutColumn(mainLayout, "item_4"), cdq = layoutColumn(mainLayout, "item_dqdm"),
              cbzh = layoutColumn(mainLayout, "cgtxxs_bzh");
    std::vector<ReportRow> records;
    records.reserve(keys.size());
    {
        ReportMemberWriter w(ReportMember::Main, files.mainText);
        if (!w.open(staging.filePath(files.mainText)))
            return failed(o, w.error());
        const bool ok = walk.mainRows(
            [&](ReportRow &row, const AchievementKey &, QString *e) {
                // A line number above 0 means a value in this row was refused, and the message can
                // name it; otherwise the writer's general error is passed on.
                if (!w.addRow(row)) {
                    *e = w.tabError().line > 0 ? refusedValueMessage(w, row) : w.error();
                    return false;
                }
                // Kept only after the text file has taken the row, so the record table is built
                // from the same records.
                records.push_back(row);
                // Progress is shown at every 200th record: 450 records give messages at 200 and
                // 400.
                if (records.size() % 200 == 0)
                    status(QStringLiteral("正在准备要导出的数据 ...... %1").arg(records.size()));
                return true;
            },
            &why);
        if (auto r = notFinished(ok, w))
            return *r;
    }
    // Nothing has been copied yet, so the target folder is still as it was.
    if (records.empty())
        return failed(o, QStringLiteral("选中的成果都已不在数据库中，没有导出。"));
    o.missing = walk.missing();
    status(QStringLiteral("正在导出数据,请稍候 ...... "));

    // 2. The child tables as dBASE III files.
    int childIndex = 0;
    for (ReportMember m : kChildMembers) {
        const QString name = files.childTables[childIndex++];
        rt::DbaseWriter w(dbaseChildFields(m));
        if (!w.open(staging.filePath(name)))
            return failed(o, w.error());
        const rt::TabLayout &layout = reportLayout(m);
        const int k4 = layoutColumn(layout, "item_4"), kdq = layoutColumn(layout, "item_dqdm");
        const bool ok = walk.childRows(
            m,
            [&](ReportRow &row, QString *e) {
                // The writer collects cuts over the whole file. The count before the row marks
                // which are new: with 3 before and 5 after, entries 3 and 4 belong to this row.
                const size_t before = w.cuts().size();
                if (!w.addRecord(row)) {
                    *e = w.errorField() >= 0
                             ? QStringLiteral("%1（%2）不能导出：%3").arg(name, keyText(row, k4, kdq), w.error())
                             : w.error();
                    return false;
                }
                for (size_t i = before; i < w.cuts().size(); ++i)
                    o.cuts << QStringLiteral("%1 %2：%3").arg(name, keyText(row, k4, kdq), w.cuts()[i].fieldName);
                return true;
            },
            &why);
        if (auto r = notFinished(ok, w))
            return *r;
    }

    // 3. The text and the child tables into the target.
    for (const QString &name : QStringList{files.mainText} + files.childTables) {
        // Files are replaced one at a time. If the third copy fails, the first two stay in the
        // target, and the outcome's file list names them.
        if (!copyIntoTarget(staging.filePath(name), dir, name, &why))
            return failed(o, why);
        o.files << name;
    }

    // 4. The staging table and the record table from it.  Texts wider than
    // the staging column are cut as their dBASE field cuts them.
    const std::vector<rt::DbaseField> &fields = dbaseRecordFields();
    // The main text is already written, so it keeps the full value; the cut changes only the rows
    // kept for the staging table and the record table.
    for (ReportRow &r : records) {
        QString &v = r[static_cast<size_t>(cbzh)];
        if (v.isEmpty())
            continue;
        const int width = fields[static_cast<size_t>(cbzh)].length;
        // The width counts GBK bytes, and a Chinese character takes two, so a width of 50 holds 25
        // of them.
        if (rt::gbkLength(v) > width) {
            v = rt::gbkLeft(v, width);
            o.cuts << QStringLiteral("%1 %2：%3").arg(files.table, keyText(r, c4, cdq), mainLayout[static_cast<size_t>(cbzh)].name);
        }
    }
    {
        QString e;
        // The text and the child tables are in the target by now, so the message lists them beside
        // the table that is lacking.
        if (!stage(tr, records, options, &e))
            return failed(o, QStringLiteral("%1已写入%2；dBASE表%3没有生成：%4")
                                 .arg(o.files.join(QStringLiteral("、")), shown(dir), files.table, e));
    }
    {
        rt::DbaseWriter w(fields);
        if (!w.open(staging.filePath(files.table), staging.filePath(files.memo)))
            return failed(o, w.error());
        // The table is written from the rows in memory, the same ones that were just staged.
        for (const ReportRow &r : records) {
            if (!w.addRecord(r)) {
                w.discard();
                return failed(o, QStringLiteral("%1已写入%2；dBASE表%3没有生成：%4（%5）")
                                     .arg(o.files.join(QStringLiteral("、")), shown(dir), files.table, w.error(),
                                          keyText(r, c4, cdq)));
            }
        }
        // A cut's record number starts at 1 and its field number at 0, so record 1 is records[0].
        // The line shows the layout's column name, not the shortened dBASE one.
        for (const rt::DbaseCut &c : w.cuts())
            o.cuts << QStringLiteral("%1 %2：%3")
                          .arg(files.table, keyText(records[static_cast<size_t>(c.record - 1)], c4, cdq),
                               mainLayout[static_cast<size_t>(c.field)].name);
        if (!w.finish())
            return failed(o, w.error());
    }
    // The memo file first and the table last: a new table never stands
    // beside an older memo file (its memo numbers would point at other
    // texts), and the table's arrival marks the pair complete.  A failure
    // in between is reported as a table not made whole.
    for (const QString &name : {files.memo, files.table})
        if (!copyIntoTarget(staging.filePath(name), dir, name, &why))
            return failed(o, QStringLiteral("%1；dBASE表%2没有完整生成").arg(why, files.table));
    // Both names are added together, after both copies succeeded, so a failed outcome never lists
    // half of the pair.
    o.files << files.table << files.memo;
    o.kind = QueryExportOutcome::Kind::Done;
    return o;
}

} // namespace vemb
