#pragma once
// The schema registry: every table of the local database with its columns in
// their fixed order, types, widths, null rules and labels, its key and its
// indexes.  The DDL for each database, the column order of the package
// members and the width checks of every write path are all derived from it.

#include "runtime/dwdef.h"
#include "runtime/transaction.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace dw {

// The column types are the runtime's, so that a column of the registry and a
// column of a DataWindow definition are of one kind.
using ColType = rt::ColType;

struct ColumnDef {
    const char *name;
    ColType type;
    int width = 0;       // n of char(n); p of numeric(p,s)
    int scale = 0;       // s of numeric(p,s)
    bool notNull = false;
    const char *label = "";

    QString qname() const { return QString::fromLatin1(name); }
    QString qlabel() const { return QString::fromUtf8(label); }
    bool isText() const { return type == ColType::Char || type == ColType::LongVarchar; }
    bool isNumber() const { return type == ColType::Integer || type == ColType::Numeric; }
    // SQL type as declared by the system ("char(10)", "long varchar", ...).
    QString declaredType() const;
    QString sqlType(rt::Dbms dbms) const;
};

struct IndexDef {
    const char *name;
    std::vector<const char *> columns;
};

struct TableDef {
    const char *name;
    std::vector<ColumnDef> columns;
    std::vector<const char *> primaryKey;
    std::vector<IndexDef> indexes;
    // True for the seven achievement tables that the initialisation drops
    // and re-creates.
    bool achievementTable = false;

    QString qname() const { return QString::fromLatin1(name); }
    const ColumnDef *column(QStringView col) const;   // ignoring case
    int columnIndex(QStringView col) const;           // -1 when missing
    QStringList columnNames() const;
    // CREATE TABLE with the primary key inside, then the indexes.
    QStringList createStatements(rt::Dbms dbms) const;
    QString createTableStatement(rt::Dbms dbms) const;
    QStringList createIndexStatements() const;
};

// All registered tables, in creation order.
const std::vector<TableDef> &tables();
const TableDef *table(QStringView name);   // ignoring case; nullptr when missing
// The registered table; aborts when it is not registered (a program error).
const TableDef &tableRef(QStringView name);

// The working tables that every desk fills for itself (the search's results
// vemb_pc, the dBASE export's records vembdbf).  Each connection works on a
// temporary table of its own under the registered name, made here when it
// is missing; it hides the shared table of that name on this connection
// only, so that no desk sees another's rows or collides with its keys, and
// filling it takes no write lock.  False with SQLErrText when it cannot be
// made.
bool useConnectionTable(rt::Transaction &tr, QStringView name);

// Names of the achievement tables in the order the initialisation drops them
// and in the order it creates them.
QStringList achievementDropOrder();
QStringList achievementCreateOrder();

} // namespace dw
