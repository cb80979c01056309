#pragma once
// The DataWindow definitions of the system, as data: each one's SELECT,
// retrieval arguments, update table and key, and columns with their edit
// styles and rules.  A column that is a table column takes its type, width
// and label from the schema registry.
//
//   rt::DataStore ds(dw::definitionRef("d_userid"));
//   ds.SetTransObject(sqlca);
//   ds.Retrieve();
//
// Definitions are built once, on first use, and live until the program
// ends; drop-down columns point at their code list's definition.

#include "runtime/dwdef.h"

#include <QString>
#include <QStringList>

namespace dw {

// The definition of that name (ignoring case); nullptr when there is none.
const rt::DataWindowDef *definition(QStringView name);
// The definition of that name; aborts when it is not registered (a program error).
const rt::DataWindowDef &definitionRef(QStringView name);
// Names of all registered definitions, sorted.
QStringList definitionNames();

// A DataWindow column for a column of a registered table, with the table's
// type, width and label.  Aborts when the table or column is not registered.
rt::DwColumn tableColumn(QStringView table, QStringView column);

// A definition of every column of a registered table in table order, updatable
// by the table's primary key (the full-record layouts of the packages).  The
// caller keeps it alive as long as stores use it.
rt::DataWindowDef wholeTable(QStringView table);

// The validation rules the layouts use: the trimmed text is exactly n
// characters long; the text is a number (as the runtime's isNumber: blanks
// around it, a sign, a decimal point and an exponent allowed).
bool trimmedLengthIs(const QString &text, int n);
bool isNumberText(const QString &text);

} // namespace dw
