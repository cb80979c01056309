#include "app/ui/selectrow.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace vemb {

long f_select_current_row(QAbstractItemView *adw_datawindow) {
    if (!adw_datawindow)
        return 0;
    QAbstractItemView *view = adw_datawindow;
    view->setUpdatesEnabled(false);
    const QModelIndex current = view->currentIndex();
    const long row = current.isValid() ? current.row() + 1 : 0;
    if (QItemSelectionModel *sel = view->selectionModel()) {
        sel->clearSelection();
        if (row > 0)
            sel->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    view->setFocus();
    view->setUpdatesEnabled(true);
    return row;
}

} // namespace vemb
