/*
 * Builds list definitions, SQL text and tick handling for export ledger tables. One array of
 * columns is the base, and the other lists are edited copies of it; such a list feeds both the
 * DataWindow columns and the SELECT, which keeps the two in the same order. Years and batches
 * travel as bound arguments, while table names, column sources and conditions are put into the
 * statement as text. The layout's query and its argument list are made by separate functions that
 * must agree on the number of batches.
 */
#include "export/ledger.h"

#include "datawindows/definitions.h"

#include <QSqlRecord>

#include <algorithm>
#include <cstring>

namespace vemb {
namespace {

// The tick column is recognised by this name when it is defined, unprotected, set and read back,
// so a list that renames it loses its check box and its ticks.
const QString kTick = QStringLiteral("sfdc");
const QString kLedger = QStringLiteral("dcqkk");

} // namespace

rt::DwColumn ledgerColumn(const QString &ledgerTable, const LedgerColumn &c) {
    const QString name = QString::fromLatin1(c.column);
    rt::DwColumn col;
    // This column is computed, so its type and width are given here instead of being looked up in
    // the table; four characters is what substr(item_4, 1, 4) yields. Once a list renames it to
    // "nf", as the layout does, it takes the other branch and gets the definition of the table's
    // nf.
    if (name == QLatin1String("cgnf")) {
        col.name = name;
        col.type = rt::ColType::Char;
        col.width = 4;
    } else {
        col = dw::tableColumn(ledgerTable, name);
    }
    col.label = QString::fromUtf8(c.heading);
    col.updatable = false;
    col.protect = true;
    if (name == kTick) {
        makeTickColumn(col, 8);
    } else if (col.type == rt::ColType::Date) {
        col.displayChars = 11;
    }
    return col;
}

rt::DataWindowDef ledgerViewDef(const char *name, const QString &ledgerTable, std::span<const LedgerColumn> cols,
                                bool tickChangeable, const QString &where, const QStringList &arguments) {
    rt::DataWindowDef d;
    d.name = QString::fromLatin1(name);
    d.presentation = rt::Presentation::Grid;
    QStringList sources;
    for (const LedgerColumn &lc : cols) {
        rt::DwColumn c = ledgerColumn(ledgerTable, lc);
        // ledgerColumn protects each column, so this is the one place where a column is opened to
        // the user.
        if (c.name == kTick)
            c.protect = !tickChangeable;
        c.visible = lc.shown;
        d.columns.push_back(c);
        // Names and sources are gathered in the same pass, hidden columns included, so the nth
        // expression of the SELECT fills the nth column.
        sources << QString::fromLatin1(lc.source);
    }
    // Both texts go through one arg call, which does not expand placeholders again inside the
    // inserted text. The condition is appended afterwards and is not expanded either. Its question
    // marks must stand in the order of the arguments.
    d.select = QStringLiteral("SELECT %1 FROM %2").arg(sources.join(u", "), ledgerTable);
    if (!where.isEmpty())
        d.select += QStringLiteral(" WHERE ") + where;
    d.arguments = arguments;
    return d;
}

QString ledgerSources(std::span<const LedgerColumn> cols) {
    QStringList s;
    for (const LedgerColumn &c : cols)
        s << QString::fromLatin1(c.source);
    return s.join(u", ");
}

void makeTickColumn(rt::DwColumn &c, int displayChars) {
    c.edit = rt::EditStyle::CheckBox;
    c.checkBox.text = QString();
    c.checkBox.on = QStringLiteral("1");
    c.checkBox.off = QStringLiteral("0");
    c.displayChars = displayChars;
}

namespace {

// d_vemb_dcqk's columns; the other lists of the ledger are derived from them.
const LedgerColumn kAllColumns[] = {
    {"sfdc", "sfdc", "是否导出"},
    {"dcpc", "dcpc", "导出批次"},
    {"cgnf", "substr(item_4, 1, 4)", "成果年份"},
    {"sj", "sj", "导出时间"},
    {"item_dqdm", "item_dqdm", "单位代码"},
    {"item_120", "item_120", "批准登记号"},
    {"item_3", "item_3", "成果名称"},
    {"item_4", "item_4", "成果登记号", false},
    {"nf", "nf", "年份", false},
};

// d_vemb_dcqk_nfbc: the local number under its other heading, the year of
// the ledger shown, before the key.
const LedgerColumns &yearBatchColumns() {
    // The chain returns a reference to the temporary it started from, which lives until the end of
    // this statement, and std::move lets the static take over its vector. The result runs sfdc,
    // dcpc, cgnf, sj, item_dqdm, item_120, item_3, nf, item_4.
    static const LedgerColumns c = std::move(
        LedgerColumns(kAllColumns).heading("item_120", "地方(部门)登记号").shown("nf").movedBefore("nf", "item_4"));
    return c;
}

void setTicks(rt::DataStore &ledger, const QString &value) {
    const long n = ledger.RowCount();
    const int c = ledger.ColumnNumber(kTick);
    // Column numbers start at 1, so 0 means the list has no tick column and there is nothing to
    // set.
    if (c == 0)
        return;
    // A null tick counts as different and is tested before the text is read. Rows that already
    // hold the value are not written again.
    for (long r = 1; r <= n; ++r)
        if (ledger.IsNull(r, c) || ledger.GetItemString(r, c) != value)
            ledger.SetItem(r, c, value);
}

// Reads the first column of each row, leaves out nulls and sorts the rest. A failed statement
// gives nullopt, which keeps it apart from a query that found nothing; why may be null when the
// caller does not need the reason.
std::optional<QStringList> distinctValues(rt::Transaction &tr, const QString &sql, const QVariantList &args,
                                          QString *why) {
    QStringList out;
    const bool ok = tr.select(sql, args, [&](const QSqlRecord &r) {
        if (!r.value(0).isNull())
            out << r.value(0).toString();
        return true;
    });
    if (!ok) {
        if (why)
            *why = tr.SQLErrText;
        return std::nullopt;
    }
    return inTextOrder(out);
}

} // namespace

// The pointer is stored, not the text, so the string must outlive the list and its copies;
// literals do. The same holds for source and renamed.
LedgerColumns &LedgerColumns::heading(const char *column, const char *heading) {
    find(column)->heading = heading;
    return *this;
}

LedgerColumns &LedgerColumns::source(const char *column, const char *source) {
    find(column)->source = source;
    return *this;
}

// The source stays as it was, and later steps of the chain must use the new name.
LedgerColumns &LedgerColumns::renamed(const char *column, const char *to) {
    find(column)->column = to;
    return *this;
}

LedgerColumns &LedgerColumns::shown(const char *column) {
    find(column)->shown = true;
    return *this;
}

LedgerColumns &LedgerColumns::omitted(const char *column) {
    m_cols.erase(find(column));
    return *this;
}

// The entry is copied before erase invalidates its iterator, and the target is looked up after it,
// when the positions have shifted. The two names must therefore differ.
LedgerColumns &LedgerColumns::movedBefore(const char *column, const char *before) {
    const LedgerColumn c = *find(column);
    m_cols.erase(find(column));
    m_cols.insert(find(before), c);
    return *this;
}

// Compares the text of the names, not their pointers, and yields the first match. The name must be
// in the list, because the callers dereference or erase the result; Q_ASSERT checks this in builds
// with assertions enabled.
std::vector<LedgerColumn>::iterator LedgerColumns::find(const char *column) {
    const auto it = std::find_if(m_cols.begin(), m_cols.end(),
                                 [column](const LedgerColumn &c) { return std::strcmp(c.column, column) == 0; });
    Q_ASSERT(it != m_cols.end());
    return it;
}

// The layout's column "nf" holds what the ledger query puts there: the
// registration year of the achievement.  The local number under a third
// heading, no year of the ledger.
std::span<const LedgerColumn> ledgerLayoutColumns() {
    // The ledger's own nf must go before cgnf takes its name. In the other order two columns would
    // be called nf, and omitted would drop the first, which is the renamed one. The list is static
    // because the returned span points into its vector.
    static const LedgerColumns c = std::move(LedgerColumns(kAllColumns)
                                                 .omitted("nf")
                                                 .renamed("cgnf", "nf")
                                                 .heading("item_120", "地方（部门）登记号"));
    return c;
}

const rt::DataWindowDef &ledgerAllDef() {
    static const rt::DataWindowDef d =
        ledgerViewDef("d_vemb_dcqk", kLedger, kAllColumns, false, QString(), {});
    return d;
}

const rt::DataWindowDef &ledgerYearBatchDef() {
    // The two argument names follow the question marks: year first, then batch.
    static const rt::DataWindowDef d =
        ledgerViewDef("d_vemb_dcqk_nfbc", kLedger, yearBatchColumns(), true,
                  QStringLiteral("nf = ? AND dcpc = ?"), {QStringLiteral("nf"), QStringLiteral("dcpc")});
    return d;
}

const rt::DataWindowDef &ledgerLayoutDef() {
    static const rt::DataWindowDef d = [] {
        rt::DataWindowDef l = ledgerViewDef("d_vemb_dcqk_layout", kLedger, ledgerLayoutColumns(), true,
                                        QString(), {});
        l.presentation = rt::Presentation::Tabular;
        return l;
    }();
    return d;
}

// The batch is compared as text, so "10" comes before "2".
std::vector<rt::SortKey> ledgerSort() {
    return {rt::SortKey{rt::Col(QStringLiteral("dcpc")), true}, rt::SortKey{rt::Col(QStringLiteral("nf")), false}};
}

QString ledgerQuery(int batches) { return ledgerQuery(QStringLiteral("dcqkk"), ledgerSources(ledgerLayoutColumns()), batches); }

QString ledgerQuery(const QString &ledgerTable, const QString &sources, int batches) {
    QStringList marks;
    // Three batches give IN (?, ?, ?). Zero still gives one mark, so the list in parentheses is
    // not left empty, and ledgerQueryArguments adds one value to match.
    for (int i = 0; i < std::max(1, batches); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("SELECT %1 FROM %2 WHERE nf = ? AND dcpc IN (%3)").arg(sources, ledgerTable, marks.join(u", "));
}

QVariantList ledgerQueryArguments(const QString &year, const QStringList &batches) {
    // A null QString can be bound as SQL NULL, and a comparison with NULL matches no row, so null
    // texts are replaced by a non-null one here and in the loop. The year comes first because its
    // mark stands first in the statement.
    QVariantList args{year.isNull() ? QStringLiteral("") : year};
    for (const QString &b : batches)
        args << (b.isNull() ? QStringLiteral("") : b);
    // Supplies the value for the single mark that ledgerQuery writes when there are no batches.
    if (batches.isEmpty())
        args << QStringLiteral("");
    return args;
}

std::optional<QStringList> ledgerYears(rt::Transaction &tr, QString *why) {
    return ledgerYears(tr, QStringLiteral("dcqkk"), why);
}

std::optional<QStringList> ledgerBatchesOfYear(rt::Transaction &tr, const QString &year, QString *why) {
    return ledgerBatchesOfYear(tr, QStringLiteral("dcqkk"), year, why);
}

std::optional<QStringList> ledgerYears(rt::Transaction &tr, const QString &ledgerTable, QString *why) {
    return distinctValues(tr, QStringLiteral("SELECT DISTINCT nf FROM %1").arg(ledgerTable), {}, why);
}

std::optional<QStringList> ledgerBatchesOfYear(rt::Transaction &tr, const QString &ledgerTable, const QString &year,
                                               QString *why) {
    return distinctValues(tr, QStringLiteral("SELECT DISTINCT dcpc FROM %1 WHERE nf = ?").arg(ledgerTable),
                          {year.isNull() ? QStringLiteral("") : year}, why);
}

QString defaultBatch(const QStringList &batchesOfYear) {
    QString best;
    // For "1", "10", "2" the best goes from "1" to "10" by length, and "2" then loses for being
    // shorter. Length stands for size as long as the numbers carry no leading zeros.
    for (const QString &b : batchesOfYear)
        if (b.size() > best.size() || (b.size() == best.size() && b > best))
            best = b;
    return best;
}

// Sorts its own copy by QString's operator<, which compares character codes and ignores the
// locale.
QStringList inTextOrder(QStringList items) {
    std::stable_sort(items.begin(), items.end());
    return items;
}

void tickAllLedger(rt::DataStore &ledger) { setTicks(ledger, QStringLiteral("1")); }

void untickAllLedger(rt::DataStore &ledger) { setTicks(ledger, QStringLiteral("0")); }

std::vector<LedgerRow> ledgerRows(const rt::DataStore &ledger) {
    std::vector<LedgerRow> out;
    const long n = ledger.RowCount();
    // The row count is kept from going below zero, since a negative one would become a huge
    // size_t.
    out.reserve(static_cast<size_t>(std::max(0L, n)));
    const int c4 = ledger.ColumnNumber(QStringLiteral("item_4")), cdq = ledger.ColumnNumber(QStringLiteral("item_dqdm")),
              ct = ledger.ColumnNumber(kTick);
    // A row counts as ticked when the tick column exists, is not null and holds "1"; the tests run
    // in that order so the value is read last. The two key columns are not tested, so the list
    // must carry them, shown or not.
    for (long r = 1; r <= n; ++r)
        out.push_back({ledger.GetItemString(r, c4), ledger.GetItemString(r, cdq),
                       ct > 0 && !ledger.IsNull(r, ct) && ledger.GetItemString(r, ct) == QLatin1String("1")});
    return out;
}

QString countLineLedger(long rows) { return QStringLiteral("工作区已导出科技成果条数: ") + QString::number(rows); }

} // namespace vemb
