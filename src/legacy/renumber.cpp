/*
 * Moves the registration numbers of one unit's records onto a gapless run within a year.
 * checkRenumberInput parses the typed number and unit, itemRenumberList describes the list of
 * records by year and unit, planRenumbering pairs old numbers with new ones, and runRenumbering
 * rewrites item_4 table by table in one locked transaction. It goes through the moves in the order
 * of collisionFreeOrder, which matters whenever the old and new ranges overlap.
 */
#include "legacy/renumber.h"

#include "datawindows/definitions.h"
#include "datawindows/schema.h"
#include "formats/codec.h"
#include "runtime/writelock.h"

#include <algorithm>

namespace vemb {
namespace {

// The empty case is tested apart because all_of is true for an empty range. Only ASCII digits
// count, so full-width ones are refused.
bool allDigits(QStringView s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Year "2003" and sequence 7 give "2003000007". The padding keeps numbers at ten characters, so
// comparing them as text agrees with their numeric order.
QString numberOf(const QString &year, long seq) { return year + QStringLiteral("%1").arg(seq, 6, 10, QChar(u'0')); }

} // namespace

const rt::DataWindowDef &itemRenumberList() {
    static const rt::DataWindowDef def = [] {
        rt::DataWindowDef d;
        d.name = QStringLiteral("d_item_4");
        const dw::TableDef &vemb = dw::tableRef(u"vemb");
        QStringList cols = {QStringLiteral("item_4"), QStringLiteral("item_dqdm")};
        for (const dw::ColumnDef &c : vemb.columns) {
            // The limit of 98 includes the two key columns placed in front; the rest follow in
            // table order.
            if (cols.size() == 98)
                break;
            if (c.qname() != u"item_4" && c.qname() != u"item_dqdm")
                cols << c.qname();
        }
        for (const QString &c : cols) {
            rt::DwColumn col = dw::tableColumn(u"vemb", c);
            // The list is looked at, never edited: the run moves the keys.
            col.protect = true;
            col.visible = c == u"item_4" || c == u"item_dqdm" || c == u"item_3" || c == u"item_9";
            d.columns.push_back(col);
        }
        // The selected names come from the same list as d.columns, which keeps both in the same
        // order. Descending numbers are what planRenumbering expects, since it hands out the
        // highest new number first.
        d.select = QStringLiteral("select %1 from vemb where substr(item_4, 1, 4) = ? and item_dqdm = ? "
                                  "order by item_4 desc")
                       .arg(cols.join(QStringLiteral(", ")));
        d.arguments = {QStringLiteral("year_arg"), QStringLiteral("dqdm_arg")};
        return d;
    }();
    return def;
}

// An empty result means accepted. input is already written when the sequence 000000 is refused, so
// go by the returned text and not by the fields.
QString checkRenumberInput(const QString &number, const QString &unitCode, RenumberInput *input) {
    if (number.isEmpty() || unitCode.isEmpty())
        return QStringLiteral("'最大值'及'地区码'不能为空");
    const QString n = number.trimmed();
    if (n.size() != 10 || !allDigits(n))
        return QStringLiteral("'最大值'必须是十位数字的登记号（四位年份和六位序号）");
    const QString code = unitCode.trimmed();
    // The GBK length also rules out three Chinese characters, which have size 3 but take six
    // bytes.
    if (code.size() != 3 || rt::gbkLength(code) != 3)
        return QStringLiteral("'地区码'必须是三位的单位代码");
    input->year = n.left(4);
    input->start = n.right(6).toInt();
    input->unitCode = code;
    if (input->start < 1)
        return QStringLiteral("'最大值'的序号不能为000000");
    return QString();
}

QString planRenumbering(const RenumberInput &input, const QStringList &oldNumbers, std::vector<RenumberMove> *moves) {
    moves->clear();
    const long n = oldNumbers.size();
    // Three records from start 5 end at 7. Two records from 999998 just fit, three would reach
    // 1000000 and are refused. An empty list passes with no moves.
    const long last = long(input.start) + n - 1;
    if (last > 999999)
        return QStringLiteral("%1条成果从序号%2起编号将超过999999，不能重新编号").arg(n).arg(input.start);
    // Counting down over a descending list keeps the records' relative order: with start 1, the
    // old sequences 9, 6, 4 become 3, 2, 1.
    long seq = last;
    for (const QString &old : oldNumbers)
        moves->push_back({old, numberOf(input.year, seq--)});
    return QString();
}

// Relies on the plan keeping the records' order, so that no upward move needs a number still held
// by a downward one. With 5→6 and 6→7, 6→7 must run first; otherwise the update for 6 would also
// catch the record just moved there. Records whose number stays the same are dropped and not
// counted.
std::vector<RenumberMove> collisionFreeOrder(const std::vector<RenumberMove> &moves) {
    std::vector<RenumberMove> up, down;
    for (const RenumberMove &m : moves) {
        if (m.newNumber > m.oldNumber)
            up.push_back(m);
        else if (m.newNumber < m.oldNumber)
            down.push_back(m);
    }
    // A record moving up only reaches numbers above its own, which the
    // records above it have left already; one moving down only numbers the
    // records below it have left.
    std::sort(up.begin(), up.end(), [](const auto &a, const auto &b) { return a.oldNumber > b.oldNumber; });
    std::sort(down.begin(), down.end(), [](const auto &a, const auto &b) { return a.oldNumber < b.oldNumber; });
    up.insert(up.end(), down.begin(), down.end());
    return up;
}

const QStringList &renumberedTables() {
    static const QStringList t = {QStringLiteral("vemb"),    QStringLiteral("cgwcdw"), QStringLiteral("cgwcr"),
                                  QStringLiteral("jdwyhmd"), QStringLiteral("zlqk"),   QStringLiteral("dcqkk")};
    return t;
}

RenumberResult runRenumbering(rt::Transaction &tr, const QString &unitCode, const std::vector<RenumberMove> &moves) {
    RenumberResult r;
    // The tables are locked before the first count, so counts and updates see the same rows. Each
    // error return below leaves the scope without a commit.
    rt::LockedScope scope(tr, renumberedTables());
    if (!scope.ok()) {
        r.error = tr.SQLErrText;
        return r;
    }
    for (const RenumberMove &m : collisionFreeOrder(moves)) {
        for (const QString &table : renumberedTables()) {
            const QVariantList key = {m.oldNumber, unitCode};
            // The main table must have exactly one row for the key. In the other tables any number
            // is allowed, including none, so the rows are counted first and the update must change
            // just as many.
            long expected = 1;
            if (table != u"vemb") {
                const auto count = tr.selectValue(
                    QStringLiteral("select count(*) from %1 where item_4 = ? and item_dqdm = ?").arg(table), key);
                if (!count) {
                    r.error = tr.SQLErrText;
                    return r;
                }
                expected = count->toLongLong();
                if (expected == 0)
                    continue;
            }
            if (!tr.exec(QStringLiteral("update %1 set item_4 = ? where item_4 = ? and item_dqdm = ?").arg(table),
                         {m.newNumber, m.oldNumber, unitCode})) {
                r.error = QStringLiteral("%1 → %2（%3）：%4").arg(m.oldNumber, m.newNumber, table, tr.SQLErrText);
                return r;
            }
            if (tr.SQLNRows != expected) {
                r.error = QStringLiteral("%1 → %2：表%3应改%4行，实改%5行")
                              .arg(m.oldNumber, m.newNumber, table)
                              .arg(expected)
                              .arg(tr.SQLNRows);
                return r;
            }
            if (table == u"dcqkk")
                r.ledgerRows += expected;
        }
        ++r.records;
    }
    if (!scope.commit()) {
        r.error = tr.SQLErrText;
        // The counts were raised during the loop, but without the commit none of those moves took
        // effect.
        r.records = r.ledgerRows = 0;
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace vemb
