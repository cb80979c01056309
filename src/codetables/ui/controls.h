#pragma once
// Builders for the controls of the code-table windows: each control gets its
// name, place (in layout units) and font.

#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace vemb::controls {

QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
              const char *colour = nullptr, bool bold = false);
QLineEdit *edit(QWidget *parent, const QString &name, int x, int y, int w, int h, bool bold = false);
QPushButton *button(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h);
QComboBox *dropDownList(QWidget *parent, const QString &name, int x, int y, int w, int h);
QListWidget *listBox(QWidget *parent, const QString &name, int x, int y, int w, int h);
QGroupBox *frame(QWidget *parent, const QString &name, int x, int y, int w, int h);

// Paints the window before long work starts (a status text, the pointer).
void paintNow(QWidget *w);

} // namespace vemb::controls
