#pragma once
// Help texts of the windows, kept in table window_h_t by window class name.

#include "runtime/transaction.h"

#include <QRect>
#include <QString>
#include <optional>

class QWidget;

namespace vemb {

// Loads title and help text of the window's row of window_h_t into v_title
// and v_help.  A window without a row gets an empty title and text, never
// the previous window's.
void f_open_title(const QString &windowName, rt::Transaction &tr = sqlca);

// The help button of a window: f_open_title for its class name, then the
// help window with the text.
void showWindowHelp(const QString &windowName, QWidget *parent);

struct HelpEntry {
    QString title;
    QString help;
};
// The stored row of a window; nullopt when there is none or the read fails.
std::optional<HelpEntry> loadHelpEntry(const QString &windowName, rt::Transaction &tr = sqlca);

enum class HelpSaveResult { Inserted, Updated, Refused, Failed };
struct HelpSaveOutcome {
    HelpSaveResult result;
    QString message;   // what the editor tells the user
};
// The editor's save: one row per window name (trimmed; an empty one is
// refused), inserted when new, its title and text replaced otherwise, in one
// transaction.  Values wider than their columns are refused.
HelpSaveOutcome saveHelpEntry(const QString &windowName, const QString &title, const QString &help,
                              rt::Transaction &tr = sqlca);

// Where the editor's text field and buttons go when its work area is w x h
// layout units; the labels and single-line fields never move.
struct HelpInputGeometry {
    QRect mle_help;
    QRect cb_print;
    QRect cb_close;
};
HelpInputGeometry helpInputGeometry(int w, int h);

} // namespace vemb
