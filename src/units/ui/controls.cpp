#include "units/ui/controls.h"

#include "runtime/ui/layoutunits.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vemb::unitforms {
namespace {
QFont songti(int points, bool bold) {
    QFont f(QStringLiteral("宋体"), points);
    f.setBold(bold);
    return f;
}
} // namespace

QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h, bool bold) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(rt::unitsRect(x, y, w, h));
    l->setFont(songti(10, bold));
    return l;
}

QLineEdit *edit(QWidget *parent, const QString &name, int x, int y, int w, int h, int maxLength, bool bold) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(rt::unitsRect(x, y, w, h));
    e->setFont(songti(10, bold));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(rt::unitsRect(x, y, w, h));
    b->setFont(songti(10, false));
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QListWidget *listBox(QWidget *parent, const QString &name, int x, int y, int w, int h) {
    auto *l = new QListWidget(parent);
    l->setObjectName(name);
    l->setGeometry(rt::unitsRect(x, y, w, h));
    l->setFont(songti(10, false));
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

QFrame *line(QWidget *parent, const QString &name, int x, int y, int w) {
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(rt::unitsRect(x, y, w, 12));
    return f;
}

void background(QWidget *w, int r, int g, int b) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(r, g, b));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace vemb::unitforms
