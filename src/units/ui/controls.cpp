/*
 * Forwards each builder to its counterpart in rt::ui and adds the one look that labels, edits,
 * buttons and list boxes share, so a change in look() reaches all four. Frames, lines and
 * backgrounds are passed on without a look. Positions and sizes go through unchanged.
 */
#include "units/ui/controls.h"

#include "runtime/ui/controls.h"

namespace vemb::unitforms {
namespace {
// The unit registry's forms use 宋体 at 10 points.
rt::ui::Look look(bool bold = false) { return {.points = 10, .bold = bold}; }
} // namespace

QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h, bool bold) {
    return rt::ui::label(parent, name, text, x, y, w, h, look(bold));
}

// The last two arguments change places on the way: rt::ui::edit takes the look before the length
// limit.
QLineEdit *edit(QWidget *parent, const QString &name, int x, int y, int w, int h, int maxLength, bool bold) {
    return rt::ui::edit(parent, name, x, y, w, h, look(bold), maxLength);
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h) {
    return rt::ui::button(parent, name, text, x, y, w, h, look());
}

QListWidget *listBox(QWidget *parent, const QString &name, int x, int y, int w, int h) {
    return rt::ui::listBox(parent, name, x, y, w, h, look());
}

QGroupBox *frame(QWidget *parent, const QString &name, int x, int y, int w, int h) {
    return rt::ui::frame(parent, name, x, y, w, h);
}

QFrame *line(QWidget *parent, const QString &name, int x, int y, int w) { return rt::ui::line(parent, name, x, y, w); }

void background(QWidget *w, int r, int g, int b) { rt::ui::background(w, QColor(r, g, b)); }

} // namespace vemb::unitforms
