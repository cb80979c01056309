/*
 * Thin wrappers that pass their arguments on to the runtime's control functions of the same names,
 * so the code-table windows depend on a smaller set of parameters.
 */
#include "codetables/ui/controls.h"

#include "runtime/ui/controls.h"

namespace vemb::controls {

// Bold and colour travel in an options aggregate; its other fields keep their defaults. Designated
// initializers must follow the order in which the fields are declared.
QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
              const char *colour, bool bold) {
    return rt::ui::label(parent, name, text, x, y, w, h, {.bold = bold, .colour = colour});
}

// Only bold can be chosen here; colour stays at the runtime's default.
QLineEdit *edit(QWidget *parent, const QString &name, int x, int y, int w, int h, bool bold) {
    return rt::ui::edit(parent, name, x, y, w, h, {.bold = bold});
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h) {
    return rt::ui::button(parent, name, text, x, y, w, h);
}

QComboBox *dropDownList(QWidget *parent, const QString &name, int x, int y, int w, int h) {
    return rt::ui::dropDownList(parent, name, x, y, w, h);
}

QListWidget *listBox(QWidget *parent, const QString &name, int x, int y, int w, int h) {
    return rt::ui::listBox(parent, name, x, y, w, h);
}

QGroupBox *frame(QWidget *parent, const QString &name, int x, int y, int w, int h) {
    return rt::ui::frame(parent, name, x, y, w, h);
}

void paintNow(QWidget *w) { rt::ui::paintNow(w); }

} // namespace vemb::controls
