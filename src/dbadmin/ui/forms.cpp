/*
 * Passes the layout of the administration windows on to the shared control builders in rt::ui, so
 * that these windows give plain arguments and the style fields are filled here. Style fields not
 * named between the braces keep their default values. show hands a Notice from the backup and
 * restore logic to the message box.
 */
#include "dbadmin/ui/forms.h"

#include "runtime/messagebox.h"
#include "runtime/ui/controls.h"

namespace vemb::forms {

void paperBackground(QWidget *w) { rt::ui::background(w, rt::ui::kPaper); }

QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
              const QString &family, int points, const char *colour) {
    return rt::ui::label(parent, name, text, x, y, w, h, {.family = family, .points = points, .colour = colour});
}

QLineEdit *passwordField(QWidget *parent, const QString &name, int x, int y, int w, int h, int maxLength,
                         const QString &family, int points) {
    return rt::ui::passwordEdit(parent, name, x, y, w, h, maxLength, {.family = family, .points = points});
}

// Family and colour stay at the style's defaults; the caller chooses just the size.
QLineEdit *pathText(QWidget *parent, const QString &name, int x, int y, int w, int h, int points) {
    return rt::ui::pathText(parent, name, x, y, w, h, {.points = points});
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
                    const QString &family) {
    // No point size is passed, so buttons take the style's default.
    return rt::ui::button(parent, name, text, x, y, w, h, {.family = family});
}

QListWidget *listBox(QWidget *parent, const QString &name, int x, int y, int w, int h, bool blueText) {
    return rt::ui::listBox(parent, name, x, y, w, h, {.colour = blueText ? "blue" : nullptr}, false);
}

QGroupBox *frame(QWidget *parent, const QString &name, int x, int y, int w, int h) {
    return rt::ui::frame(parent, name, x, y, w, h);
}

void show(const Notice &n) { rt::MessageBox(n.title, n.text, n.icon); }

void paintNow(QWidget *w) { rt::ui::paintNow(w); }

} // namespace vemb::forms
