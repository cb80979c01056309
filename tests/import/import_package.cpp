/*
 * Fills an installation with generated achievements and writes what an installation holds as a
 * packed report package. In the export each member's rows go from a select through a row callback
 * into a text file, and the finished files are then packed together. The select's columns and the
 * layout of its rows come from the same member definition, which keeps values and fields in step.
 * The two functions are linked only by the tables behind the transaction, so the storing has to
 * come first. The first failure ends the export with an empty path and the reason in why.
 */
#include "import_package.h"

#include "datawindows/definitions.h"
#include "formats/archive.h"
#include "import/importengine.h"
#include "runtime/datastore.h"
#include "datawindows/schema.h"
#include "shared/archiver.h"
#include "shared/reportpackage.h"

#include <QDate>
#include <QDir>

namespace itest {

void storeSampleAchievements(rt::Transaction &tr, const QString &dqdm, int n) {
    // Holds both kinds of line end, a TAB and two kinds of quotation marks, the characters most
    // likely to be damaged in a text format that separates fields by TABs and rows by line ends.
    const QString longText = QStringLiteral("本成果研究了“科技成果登记”的数据交换。\r\n第二段：含制表符\t和引号\"的文字。\n第三段。");
    for (int i = 1; i <= n; ++i) {
        // Padded to six digits: i = 7 gives 2025000007. Counting starts at 1 in each call, so a
        // second call for the same dqdm repeats the same numbers.
        const QString no = QStringLiteral("2025%1").arg(i, 6, 10, QLatin1Char('0'));
        // The values vary with i: item_cglb runs through 1 to 3, item_13_1 is null for odd i and
        // empty for even i, so that both kinds occur, and the day stays within 1 to 28 (i = 28
        // gives 1 March).
        tr.exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9, item_cglb, item_13, item_13_1, "
                               "item_121, item_151, item_45, item_120, item_14, item_sjdr, item_sjdc, item_1) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '1', '0', '1')"),
                {no, dqdm, QStringLiteral("高效节能材料的研究与应用%1").arg(i), QStringLiteral("某某材料研究所"),
                 QString::number(1 + i % 3), longText, i % 2 ? QVariant() : QVariant(QString()),
                 QDate(2025, 3, i % 28 + 1), 1234.5 + i, i, QStringLiteral("部门登记%1").arg(i), QString()});
        for (int s = 1; s <= 2; ++s)
            tr.exec(QStringLiteral("insert into cgwcdw (item_4, item_dqdm, item_176, item_170) values (?, ?, ?, ?)"),
                    {no, dqdm, s, QStringLiteral("协作单位%1").arg(s)});
        for (int s = 1; s <= 3; ++s)
            tr.exec(QStringLiteral("insert into cgwcr (item_4, item_dqdm, item_187, item_180, item_186) "
                                   "values (?, ?, ?, ?, ?)"),
                    {no, dqdm, s, QStringLiteral("张研究%1").arg(s), QStringLiteral("负责总体设计\n和试验")});
        tr.exec(QStringLiteral("insert into jdwyhmd (item_4, item_dqdm, item_190, item_192) values (?, ?, 1, ?)"),
                {no, dqdm, QStringLiteral("李委员")});
        tr.exec(QStringLiteral("insert into zlqk (item_4, item_dqdm, item_no, patent_no, patent_name, patent_ty) "
                               "values (?, ?, 1, ?, ?, '1')"),
                {no, dqdm, QStringLiteral("ZL2025%1").arg(i), QStringLiteral("一种节能材料")});
    }
    // Stored once per call, not per achievement. It is tied to them by the name, which equals
    // their item_9, and to its experts by the code, for example ABC0001000.
    tr.exec(QStringLiteral("insert into unit (item_9, unitcode, unitlevel, endlevel, unitintroduce) "
                           "values ('某某材料研究所', ?, '1', 1, ?)"),
            {dqdm + QStringLiteral("0001000"), longText});
    for (int e = 1; e <= 2; ++e)
        tr.exec(QStringLiteral("insert into unitexpert (unitcode, item_187, item_180) values (?, ?, ?)"),
                {dqdm + QStringLiteral("0001000"), e, QStringLiteral("王专家%1").arg(e)});
}

QString exportPackage(rt::Transaction &tr, const QString &dir, QString *why) {
    QVariantList own;
    tr.selectRow(QStringLiteral("select unit_level, unit_code from userid"), {}, &own);
    // Without a row in userid the names are formed from empty strings instead of reading past the
    // end of own.
    const vemb::ReportPackageNames names =
        own.size() == 2 ? vemb::reportPackageNames(own[0].toString(), own[1].toString())
                        : vemb::reportPackageNames(QString(), QString());
    QStringList files;
    for (const vemb::ReportMemberDef &d : vemb::reportMembers()) {
        const QString name = names.member(d.member);
        vemb::ReportMemberWriter w(d.member, name);
        if (!w.open(QDir(dir).filePath(name))) {
            *why = w.error();
            return QString();
        }
        QString sql = QStringLiteral("select %1 from %2")
                          .arg(vemb::reportColumns(d.member).join(QStringLiteral(", ")), QString::fromLatin1(d.table));
        // Sorting by the sequence column within each achievement keeps the exported rows in a
        // fixed order; the main table has no such column and is sorted by its key alone.
        if (d.sequenceColumn)
            sql += QStringLiteral(" order by item_4, item_dqdm, %1").arg(QString::fromLatin1(d.sequenceColumn));
        else if (d.member == vemb::ReportMember::Main)
            sql += QStringLiteral(" order by item_4, item_dqdm");
        const bool ok = vemb::selectReportRows(
            tr, sql, {}, vemb::reportLayout(d.member),
            [&](vemb::ReportRow &row, QString *e) {
                if (d.member == vemb::ReportMember::Main) {
                    // Both marks are set to 0 in the outgoing row only; the stored record keeps
                    // its own. The second is reached as r + 1, so item_sjdc has to stay directly
                    // behind item_sjdr in the table's columns.
                    const int r = dw::tableRef(u"vemb").columnIndex(u"item_sjdr");
                    row[static_cast<size_t>(r)] = QStringLiteral("0");
                    row[static_cast<size_t>(r) + 1] = QStringLiteral("0");
                }
                if (w.addRow(row))
                    return true;
                *e = vemb::refusedValueMessage(w, row);
                // Returning false ends the select, and the message is made here because the
                // refused row is at hand only inside the callback.
                return false;
            },
            why);
        // finish runs only if all rows went through. A reason already set by the select is kept,
        // and the writer's error fills in only where why is still empty.
        if (!ok || !w.finish()) {
            if (why->isEmpty())
                *why = w.error();
            return QString();
        }
        files << name;
    }
    vemb::PackOptions options;
    // Allows a second export into the same folder; the member files are dropped after packing, so
    // that only the package remains of them.
    options.replaceExisting = true;
    options.removeMemberFiles = true;
    const vemb::ArchiverResult r = vemb::packFiles(dir, names.archiveStem, files, options);
    if (!r) {
        *why = r.message;
        return QString();
    }
    return r.packagePath;
}

} // namespace itest
