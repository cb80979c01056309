/*
 * Moves a DataWindow's highlight to its current row, with repainting held back meanwhile.
 */
#include "app/ui/selectrow.h"

#include "runtime/ui/datawindow.h"

namespace vemb {

long f_select_current_row(rt::DataWindow *adw_datawindow) {
    if (!adw_datawindow)
        return 0;
    rt::DataWindow &dw = *adw_datawindow;
    dw.setUpdatesEnabled(false);
    const long row = dw.GetRow();
    // Row 0 stands for every row, clearing the old highlight.
    dw.SelectRow(0, false);
    if (row > 0)
        dw.SelectRow(row, true);
    dw.setFocus();
    dw.setUpdatesEnabled(true);
    return row;
}

} // namespace vemb
