#include "codetables/ui/controls.h"

#include "runtime/ui/layoutunits.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vemb::controls {
namespace {
QFont song(bool bold = false) {
    QFont f(QStringLiteral("宋体"), 9);
    f.setBold(bold);
    return f;
}
} // namespace

QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
              const char *colour, bool bold) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(rt::unitsRect(x, y, w, h));
    l->setFont(song(bold));
    if (colour)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(colour)));
    return l;
}

QLineEdit *edit(QWidget *parent, const QString &name, int x, int y, int w, int h, bool bold) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(rt::unitsRect(x, y, w, h));
    e->setFont(song(bold));
    return e;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(rt::unitsRect(x, y, w, h));
    b->setFont(song());
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QComboBox *dropDownList(QWidget *parent, const QString &name, int x, int y, int w, int h) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setGeometry(rt::unitsRect(x, y, w, h));
    c->setFont(song());
    c->setEditable(false);
    return c;
}

QListWidget *listBox(QWidget *parent, const QString &name, int x, int y, int w, int h) {
    auto *l = new QListWidget(parent);
    l->setObjectName(name);
    l->setGeometry(rt::unitsRect(x, y, w, h));
    l->setFont(song());
    l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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

void paintNow(QWidget *w) {
    w->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace vemb::controls
