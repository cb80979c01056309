#pragma once
// Builders for the controls of the forms: each control gets its object name
// (the form's control name), its place in layout units and its look.

#include <QColor>
#include <QString>

class QAbstractButton;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace rt::ui {

struct Look {
    QString family = QStringLiteral("宋体");
    int points = 9;
    bool bold = false;
    const char *colour = nullptr;   // CSS colour of the text, e.g. "blue"
};

QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
              const Look &look = {});
QLineEdit *edit(QWidget *parent, const QString &name, int x, int y, int w, int h, const Look &look = {},
                int maxLength = 0);
QLineEdit *passwordEdit(QWidget *parent, const QString &name, int x, int y, int w, int h, int maxLength,
                        const Look &look = {});
// A path the window shows but the user cannot type into; drawn as an
// enabled field.
QLineEdit *pathText(QWidget *parent, const QString &name, int x, int y, int w, int h, const Look &look = {});
// A button that Enter does not press.
QPushButton *button(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
                    const Look &look = {});
QComboBox *dropDownList(QWidget *parent, const QString &name, int x, int y, int w, int h, const Look &look = {});
// A list box, hidden until its window shows it.
QListWidget *listBox(QWidget *parent, const QString &name, int x, int y, int w, int h, const Look &look = {},
                     bool scrollBarAlwaysOn = true);
// A group box without caption, behind the controls it frames.
QGroupBox *frame(QWidget *parent, const QString &name, int x, int y, int w, int h);
QFrame *line(QWidget *parent, const QString &name, int x, int y, int w);

// A label that stands for a button's text (a picture or text beside a radio
// button without its own): a left click on it clicks the button, when the
// button is enabled and shown.
void clickThrough(QWidget *label, QAbstractButton *button);

// A window's background of one colour.
void background(QWidget *w, const QColor &colour);
// The background most windows of the system have, RGB(255, 251, 240).
inline const QColor kPaper{255, 251, 240};

// Paints the window before long work starts (a status text, the pointer).
void paintNow(QWidget *w);

} // namespace rt::ui
