/*
 * Answers code and catalogue questions from two sources: rows of zdxx for names, and the schema
 * registry for the table and column lists. The two single-name lookups share one helper and differ
 * only in their SQL, while findname reads all rows of a field and tests each code against the
 * value. The list builders collect into a local CatalogSelect and move it into dw as the last
 * step, so a refusal before that point leaves the caller's list alone.
 */
#include "app/codelookup.h"

#include "datawindows/schema.h"

#include <QSqlRecord>
#include <algorithm>

namespace vemb {
namespace {

QVariant bound(const std::optional<QString> &s) { return s ? QVariant(*s) : QVariant(); }

// The name of the first row found; "" when none, nullopt for a null name.
std::optional<QString> firstName(const QString &sql, const std::optional<QString> &zddm,
                                 const std::optional<QString> &xxdm, rt::Transaction &tr) {
    std::optional<QString> result = QStringLiteral("");
    if (!zddm || !xxdm)
        return result;
    // The code table holds one row per field and code; should trimming make
    // two rows match, the one shown first in the lists wins.
    tr.select(sql, {*zddm, *xxdm}, [&](const QSqlRecord &r) {
        QVariant v = r.value(0);
        result = v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
        // False ends the select after the first row, so the query's order decides which name is
        // returned; findname returns true because it needs the rest of the rows.
        return false;
    });
    return result;
}

} // namespace

QString trimBlanks(const QString &s) {
    // For a text of blanks only, b runs up to e, the second loop does nothing and the result is
    // empty. Tabs and other white space stay.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == u' ')
        ++b;
    while (e > b && s.at(e - 1) == u' ')
        --e;
    return s.mid(b, e - b);
}

std::optional<QString> findxxmc(const std::optional<QString> &zddm, const std::optional<QString> &xxdm,
                                rt::Transaction &tr) {
    return firstName(QStringLiteral("select xxmc from zdxx where trim(zddm) = ? and trim(xxdm) = ? "
                                    "order by sort, xxdm"),
                     zddm, xxdm, tr);
}

std::optional<QString> f_findxxmc(const std::optional<QString> &zddm, const std::optional<QString> &xxdm,
                                  rt::Transaction &tr) {
    return firstName(QStringLiteral("select xxmc from zdxx where zddm = ? and xxdm = ?"), zddm, xxdm, tr);
}

QString findname(const std::optional<QString> &field_name, const std::optional<QString> &item_value,
                 rt::Transaction &tr) {
    QString result = QStringLiteral("");
    if (!item_value || trimBlanks(*item_value).isEmpty() || !field_name)
        return result;
    const QString value = *item_value;
    tr.select(QStringLiteral("select xxdm, xxmc from zdxx where trim(zddm) = ? order by sort, xxdm"),
              {bound(field_name)}, [&](const QSqlRecord &r) {
                  QVariant code = r.value(0), name = r.value(1);
                  if (code.isNull() || name.isNull())
                      return true;
                  const QString c = trimBlanks(code.toString());
                  // An empty code would be found in every value, hence the first test. With codes
                  // 01, 02 and 03, the value "0103" yields the names of 01 and 03; "0301" yields
                  // the same text, because the order comes from the query and not from the value.
                  if (c.isEmpty() || !value.contains(c))
                      return true;
                  const QString n = trimBlanks(name.toString());
                  result = result.isEmpty() ? n : result + u'、' + n;
                  return true;
              });
    return result;
}

int f_set_table_select(CatalogSelect &dw, rt::Transaction &tr) {
    CatalogSelect out;
    out.columns = {QStringLiteral("pbt_tnam"), QStringLiteral("pbt_cmnt")};
    const QStringList present = tr.tables();
    QStringList names;
    // Only registry tables that the connection also reports are listed. The names are lowered for
    // the comparison, so tr.tables() has to deliver them in lower case.
    for (const dw::TableDef &t : dw::tables())
        if (present.contains(t.qname().toLower()))
            names.append(t.qname());
    names.sort(Qt::CaseInsensitive);
    for (const QString &n : names)
        out.rows.append({n, QStringLiteral("")});
    dw = std::move(out);
    return 1;
}

int f_set_column_select(CatalogSelect &dw, const std::optional<QString> &as_tablename, rt::Transaction &tr) {
    if (!as_tablename)
        return -1;
    const QString prefix = tr.DBMS.left(3).toUpper();
    static const QStringList known = {
        QStringLiteral("SYB"), QStringLiteral("SYC"), QStringLiteral("GUP"), QStringLiteral("ODB"),
        QStringLiteral("XDB"), QStringLiteral("ORA"), QStringLiteral("OR6"), QStringLiteral("OR7"),
        QStringLiteral("HPA"), QStringLiteral("INF"),
    };
    // A connection is refused only when both tests fail: its first three letters are not in the
    // list and dbmsFromName does not recognise the full name either.
    if (!known.contains(prefix) && rt::dbmsFromName(tr.DBMS) == rt::Dbms::None)
        return -1;
    const bool odbc = prefix == QStringLiteral("ODB");

    CatalogSelect out;
    out.columns = {QStringLiteral("pbc_cnam"), QStringLiteral("pbc_cmnt")};
    if (odbc)
        out.columns << QStringLiteral("pbc_labl") << QStringLiteral("pbc_cid");
    // A table the registry does not know still succeeds: dw gets its column headings and no rows.
    if (const dw::TableDef *t = dw::table(*as_tablename)) {
        // Positions are sorted instead of the columns themselves, because pbc_cid needs the place
        // in the registry. Columns declared as b, a are listed as a with 2, then b with 1.
        std::vector<int> order(t->columns.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return t->columns[a].qname().compare(t->columns[b].qname(), Qt::CaseInsensitive) < 0;
        });
        // The registry's label is the column's description in both places.
        for (int i : order) {
            const dw::ColumnDef &c = t->columns[i];
            QVariantList row{c.qname(), c.qlabel()};
            if (odbc)
                row << c.qlabel() << (i + 1);
            out.rows.append(row);
        }
    }
    dw = std::move(out);
    return 1;
}

} // namespace vemb
