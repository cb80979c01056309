#pragma once
// Highlighting the current row of a grid.

class QAbstractItemView;

namespace vemb {

// Selects the current row of the grid alone, gives the grid the focus and
// returns the row's number counted from 1; 0 when there is no current row
// (or no grid), with nothing selected.
long f_select_current_row(QAbstractItemView *adw_datawindow);

} // namespace vemb
