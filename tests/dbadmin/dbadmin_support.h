#pragma once
// Helpers of the database-administration tests.

#include "datawindows/schema.h"
#include "runtime/transaction.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vtest {

// Inserts a row into a registered table with every column filled from
// seed (text of the seed cut to the column's width, the seed as number,
// a fixed date), so that rows of different seeds have different keys.
inline bool insertSampleRow(rt::Transaction &tr, const QString &table, int seed) {
    const dw::TableDef &t = dw::tableRef(table);
    QStringList names, marks;
    QVariantList values;
    for (const dw::ColumnDef &c : t.columns) {
        names << c.qname();
        marks << QStringLiteral("?");
        switch (c.type) {
        case dw::ColType::Char:
        case dw::ColType::LongVarchar:
            values << QString::number(seed).right(c.width > 0 ? c.width : 20);
            break;
        case dw::ColType::Integer:
        case dw::ColType::Numeric:
            values << seed;
            break;
        case dw::ColType::Date:
            values << QStringLiteral("2020-01-02");
            break;
        }
    }
    return tr.exec(QStringLiteral("insert into %1 (%2) values (%3)")
                       .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                   values);
}

inline long long rowCount(rt::Transaction &tr, const QString &table) {
    auto v = tr.selectValue(QStringLiteral("select count(*) from %1").arg(table));
    return v ? v->toLongLong() : -1;
}

} // namespace vtest

#include <QSqlDatabase>
#include <QSqlRecord>
#include <algorithm>

namespace vtest {

// Everything the database holds: tables and views with their columns, and
// every row (sorted, so that the order of storage does not matter).
inline QStringList databaseSnapshot(rt::Transaction &tr) {
    QStringList out;
    QStringList names = tr.database().tables(QSql::Tables) + tr.database().tables(QSql::Views);
    for (QString &n : names)
        n = n.toLower();
    names.sort();
    for (const QString &n : names) {
        QSqlRecord rec = tr.database().record(n);
        QStringList cols;
        for (int i = 0; i < rec.count(); ++i)
            cols << rec.fieldName(i).toLower();
        out << n + QStringLiteral(": ") + cols.join(u',');
        QStringList rows;
        tr.select(QStringLiteral("select * from %1").arg(n), {}, [&](const QSqlRecord &r) {
            QStringList v;
            for (int i = 0; i < r.count(); ++i)
                v << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
            rows << v.join(u'|');
            return true;
        });
        rows.sort();
        for (const QString &r : rows)
            out << QStringLiteral("  ") + r;
    }
    return out;
}

} // namespace vtest
