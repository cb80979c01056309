#pragma once
// Highlighting the current row of a DataWindow control.

namespace rt {
class DataWindow;
}

namespace vemb {

// Selects the control's current row alone, gives the control the focus and
// returns the row's number (from 1); 0 when there is no current row (or no
// control), with no row selected.
long f_select_current_row(rt::DataWindow *adw_datawindow);

} // namespace vemb
