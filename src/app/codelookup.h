#pragma once
// Lookups in the general code table zdxx, and the lists of tables and
// columns that the table and column pickers of other windows show.
//
// A coded value may hold several codes written one after another; findname
// resolves it by looking for every code of the field inside the value.

#include "runtime/transaction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace vemb {

// Leading and trailing blanks removed (blanks only, as the database's trim).
QString trimBlanks(const QString &s);

// Name of one item: the row whose stored zddm and xxdm, each with its blanks
// trimmed, equal the arguments as given.  "" when no row matches or an
// argument is null; nullopt (null) when the row's name is null.
std::optional<QString> findxxmc(const std::optional<QString> &zddm, const std::optional<QString> &xxdm,
                                rt::Transaction &tr = sqlca);
// The same with both columns compared exactly as stored.
std::optional<QString> f_findxxmc(const std::optional<QString> &zddm, const std::optional<QString> &xxdm,
                                  rt::Transaction &tr = sqlca);

// Names of the items of field_name whose codes occur in item_value, joined
// by "、" in the field's display order.  A null or blank value gives "" at
// once.  An item without a name is skipped; an item whose code is empty
// never matches.
QString findname(const std::optional<QString> &field_name, const std::optional<QString> &item_value,
                 rt::Transaction &tr = sqlca);

// What a picker's DataWindow receives: its columns and rows.
struct CatalogSelect {
    QStringList columns;
    QList<QVariantList> rows;
};

// The tables of the database with their comments (pbt_tnam, pbt_cmnt), by
// name.  Returns 1.
int f_set_table_select(CatalogSelect &dw, rt::Transaction &tr = sqlca);

// The columns of one table, by name: (pbc_cnam, pbc_cmnt) or, on an ODBC
// connection, (pbc_cnam, pbc_cmnt, pbc_labl, pbc_cid).  The table is found
// ignoring case.  Returns 1, or -1 with dw unchanged when the connection's
// DBMS name is not known or the table name is null.
int f_set_column_select(CatalogSelect &dw, const std::optional<QString> &as_tablename,
                        rt::Transaction &tr = sqlca);

} // namespace vemb
