/*
 * Refills the search table vemb_pc with the rows of vemb whose chosen column contains a text.
 * searchColumnOf extracts the column name from a list entry, and searchStored checks it against
 * searchableColumns before building the statement.
 */
#include "legacy/oldersearch.h"

#include "datawindows/definitions.h"
#include "datawindows/schema.h"
#include "runtime/writelock.h"

namespace vemb {

QStringList searchableColumns() { return dw::definitionRef(u"d_vemb_sort1").columnNames(); }

QString searchColumnOf(const QString &entry) {
    const qsizetype slash = entry.indexOf(u'/');
    return (slash < 0 ? entry : entry.mid(slash + 1)).trimmed();
}

SearchResult searchStored(rt::Transaction &tr, const QString &column, const QString &text) {
    SearchResult r;
    QString col;
    // A column name cannot be a bound value, so the statement takes the list's own spelling, never
    // the caller's.
    for (const QString &c : searchableColumns())
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            col = c;
    if (col.isEmpty()) {
        // Not a column of the list: nothing can match.
        r.error = QStringLiteral("“%1”不是可以搜索的项目").arg(column);
        return r;
    }
    const QStringList cols = dw::tableRef(u"vemb_pc").columnNames();
    const QString names = cols.join(QStringLiteral(", "));
    // "100%" becomes "%100\%%", matching a literal percent sign. A blank text gives "%%", which
    // matches every non-null value.
    const QString pattern = u'%' + rt::escapeLike(text.trimmed()) + u'%';
    rt::LockedScope scope(tr, {QStringLiteral("vemb_pc")});
    if (!scope.ok() || !tr.exec(QStringLiteral("delete from vemb_pc")) ||
        !tr.exec(QStringLiteral("insert into vemb_pc (%1) select %1 from vemb where %2 like ? escape '\\'")
                     .arg(names, col),
                 {pattern})) {
        r.error = tr.SQLErrText;
        return r;
    }
    // Taken before the commit, while it is still the insert's row count.
    r.found = tr.SQLNRows;
    if (!scope.commit()) {
        r.error = tr.SQLErrText;
        r.found = 0;
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace vemb
