#pragma once
// Small builders for the controls of the unit registry's windows: each
// control gets its name, place (in layout units) and font.

#include <QString>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace vemb::unitforms {

QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
              bool bold = false);
QLineEdit *edit(QWidget *parent, const QString &name, int x, int y, int w, int h, int maxLength = 0,
                bool bold = false);
QPushButton *button(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h);
QListWidget *listBox(QWidget *parent, const QString &name, int x, int y, int w, int h);
QGroupBox *frame(QWidget *parent, const QString &name, int x, int y, int w, int h);
QFrame *line(QWidget *parent, const QString &name, int x, int y, int w);
// A window's background of one colour.
void background(QWidget *w, int r, int g, int b);

} // namespace vemb::unitforms
