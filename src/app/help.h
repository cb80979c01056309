#pragma once
// Help texts of the windows, kept in table window_h_t by window class name.

#include "runtime/transaction.h"

#include <QString>

class QWidget;

namespace vemb {

// Loads title and help text of the window's row of window_h_t into v_title
// and v_help.  A window without a row gets an empty title and text, never
// the previous window's.
void f_open_title(const QString &windowName, rt::Transaction &tr = sqlca);

// The help button of a window: f_open_title for its class name, then the
// help window with the text.
void showWindowHelp(const QString &windowName, QWidget *parent);

} // namespace vemb
