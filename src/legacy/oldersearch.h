#pragma once
// The older import window's search of the stored achievements: the stored
// records whose value in one of the searchable columns (those of
// d_vemb_sort1) contains the typed text are copied into the search table
// vemb_pc, which the window w_vemb_pc lists.
//
// The statement is made here from the column list; only the pattern, the
// typed text without its surrounding blanks between two "%" with its own
// "%", "_" and "\" escaped, reaches the database, as a bound value.  The
// emptying and the refilling of vemb_pc are one transaction.

#include "runtime/transaction.h"

#include <QString>
#include <QStringList>

namespace vemb {

// The column names the search accepts, in the order of the column list.
QStringList searchableColumns();

// The column of an entry of the column list: the text after its first "/"
// (the whole text when it holds none), without blanks around it.
QString searchColumnOf(const QString &entry);

struct SearchResult {
    bool ok = false;
    long found = 0;   // rows now in vemb_pc
    QString error;
};

SearchResult searchStored(rt::Transaction &tr, const QString &column, const QString &text);

} // namespace vemb
