#include "app/help.h"

#include "runtime/appcontext.h"

namespace vemb {

void f_open_title(const QString &windowName, rt::Transaction &tr) {
    v_title.clear();
    v_help.clear();
    QVariantList row;
    if (tr.selectRow(QStringLiteral("select title, help from window_h_t where windowname = ?"), {windowName}, &row) ==
            rt::Transaction::Found::One &&
        row.size() == 2) {
        v_title = row[0].toString();
        v_help = row[1].toString();
    }
}

} // namespace vemb
