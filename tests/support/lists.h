#pragma once
// What a list shows, as strings, for tests: the values of a column of a
// DataWindow or DataStore, the items of a list box or a drop-down list.

#include "runtime/datastore.h"

#include <QComboBox>
#include <QListWidget>
#include <QStringList>

namespace vtest {

// The column's values in row order, as GetItemString gives them.
inline QStringList columnValues(const rt::DataStore &list, const char *name) {
    QStringList out;
    for (long r = 1; r <= list.RowCount(); ++r)
        out << list.GetItemString(r, QString::fromLatin1(name));
    return out;
}

inline QStringList listItems(const QListWidget *lb) {
    QStringList out;
    for (int i = 0; i < lb->count(); ++i)
        out << lb->item(i)->text();
    return out;
}

inline QStringList comboItems(const QComboBox *cb) {
    QStringList out;
    for (int i = 0; i < cb->count(); ++i)
        out << cb->itemText(i);
    return out;
}

} // namespace vtest
