#pragma once
// Small builders for the controls of the database-administration windows:
// each control gets its name, place (in layout units) and font.

#include "dbadmin/dbfile.h"

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace vemb::forms {

// The windows' background, RGB(255, 251, 240).
void paperBackground(QWidget *w);

QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
              const QString &family, int points, const char *colour);
QLineEdit *passwordField(QWidget *parent, const QString &name, int x, int y, int w, int h, int maxLength,
                         const QString &family, int points);
// A display-only path text: a read-only edit with a border.
QLineEdit *pathText(QWidget *parent, const QString &name, int x, int y, int w, int h, int points);
QPushButton *button(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
                    const QString &family = QStringLiteral("宋体"));
QListWidget *listBox(QWidget *parent, const QString &name, int x, int y, int w, int h, bool blueText);
QGroupBox *frame(QWidget *parent, const QString &name, int x, int y, int w, int h);

// Shows a notice of the logic in a message box.
void show(const Notice &n);

// Paints a status text before long work starts.
void paintNow(QWidget *w);

} // namespace vemb::forms
