#include "dbadmin/ui/forms.h"

#include "runtime/ui/layoutunits.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vemb::forms {

void paperBackground(QWidget *w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(255, 251, 240));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
              const QString &family, int points, const char *colour) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(rt::unitsRect(x, y, w, h));
    l->setFont(QFont(family, points));
    if (colour)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(colour)));
    return l;
}

QLineEdit *passwordField(QWidget *parent, const QString &name, int x, int y, int w, int h, int maxLength,
                         const QString &family, int points) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(rt::unitsRect(x, y, w, h));
    e->setEchoMode(QLineEdit::Password);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setFont(QFont(family, points));
    return e;
}

QLineEdit *pathText(QWidget *parent, const QString &name, int x, int y, int w, int h, int points) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(rt::unitsRect(x, y, w, h));
    e->setFont(QFont(QStringLiteral("宋体"), points));
    e->setReadOnly(true);
    e->setEnabled(false);
    return e;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
                    const QString &family) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(rt::unitsRect(x, y, w, h));
    b->setFont(QFont(family, 9));
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QListWidget *listBox(QWidget *parent, const QString &name, int x, int y, int w, int h, bool blueText) {
    auto *l = new QListWidget(parent);
    l->setObjectName(name);
    l->setGeometry(rt::unitsRect(x, y, w, h));
    l->setFont(QFont(QStringLiteral("宋体"), 9));
    if (blueText)
        l->setStyleSheet(QStringLiteral("QListWidget { color: blue; }"));
    l->hide();
    return l;
}

QGroupBox *frame(QWidget *parent, const QString &name, int x, int y, int w, int h) {
    auto *g = new QGroupBox(parent);
    g->setObjectName(name);
    g->setGeometry(rt::unitsRect(x, y, w, h));
    g->lower();
    return g;
}

void show(const Notice &n) { rt::MessageBox(n.title, n.text, n.icon); }

void paintNow(QWidget *w) {
    w->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace vemb::forms
