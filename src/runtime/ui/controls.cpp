/*
 * Creates the controls of the forms as Qt widgets under a given parent, which then owns them. Most
 * builders go through place(), which sets the object name, the rectangle and the font. Positions
 * and sizes arrive in layout units and pass through unitsRect before they reach Qt. The other
 * functions join a label to a button through an event filter, colour a window's background and
 * force a repaint.
 */
#include "runtime/ui/controls.h"

#include "runtime/ui/layoutunits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace rt::ui {
namespace {

// Returns the pointer in its own type, so a builder can go on with calls that only that class has.
template <typename W>
W *place(W *w, const QString &name, int x, int y, int width, int height, const Look &look) {
    w->setObjectName(name);
    w->setGeometry(unitsRect(x, y, width, height));
    QFont f(look.family, look.points);
    f.setBold(look.bold);
    w->setFont(f);
    return w;
}

// Passes a left click on a label on to its button.
class ClickThrough : public QObject {
public:
    // The filter is a child of the label and goes with it; the button is held by a QPointer
    // because it may be deleted first.
    ClickThrough(QWidget *label, QAbstractButton *button) : QObject(label), m_button(button) {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(e);
            auto *label = static_cast<QWidget *>(watched);
            // Qt sends the release to the label that took the press even when the pointer has
            // moved off it, so the position is checked: pressing and then sliding away cancels the
            // click.
            if (me->button() == Qt::LeftButton && label->rect().contains(me->position().toPoint()) && m_button &&
                m_button->isEnabled() && m_button->isVisible()) {
                m_button->setFocus(Qt::MouseFocusReason);
                m_button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QPointer<QAbstractButton> m_button;
};

} // namespace

void clickThrough(QWidget *label, QAbstractButton *button) {
    label->installEventFilter(new ClickThrough(label, button));
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
              const Look &look) {
    auto *l = place(new QLabel(text, parent), name, x, y, w, h, look);
    if (look.colour)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(look.colour)));
    return l;
}

QLineEdit *edit(QWidget *parent, const QString &name, int x, int y, int w, int h, const Look &look, int maxLength) {
    auto *e = place(new QLineEdit(parent), name, x, y, w, h, look);
    // Without a limit the field keeps Qt's own maximum length.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QLineEdit *passwordEdit(QWidget *parent, const QString &name, int x, int y, int w, int h, int maxLength,
                        const Look &look) {
    auto *e = edit(parent, name, x, y, w, h, look, maxLength);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

QLineEdit *pathText(QWidget *parent, const QString &name, int x, int y, int w, int h, const Look &look) {
    auto *e = edit(parent, name, x, y, w, h, look);
    // Read-only rather than disabled: the chosen path is what the user
    // acts on, so it is drawn in the ordinary colours, not greyed out.
    // Like a static text it takes no focus from the keyboard.
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
                    const Look &look) {
    auto *b = place(new QPushButton(text, parent), name, x, y, w, h, look);
    // In a dialog a push button is auto-default from the start, and Enter could press it.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QComboBox *dropDownList(QWidget *parent, const QString &name, int x, int y, int w, int h, const Look &look) {
    auto *c = place(new QComboBox(parent), name, x, y, w, h, look);
    c->setEditable(false);
    return c;
}

QListWidget *listBox(QWidget *parent, const QString &name, int x, int y, int w, int h, const Look &look,
                     bool scrollBarAlwaysOn) {
    auto *l = place(new QListWidget(parent), name, x, y, w, h, look);
    if (scrollBarAlwaysOn)
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (look.colour)
        l->setStyleSheet(QStringLiteral("QListWidget { color: %1; }").arg(QString::fromLatin1(look.colour)));
    l->hide();
    return l;
}

QGroupBox *frame(QWidget *parent, const QString &name, int x, int y, int w, int h) {
    auto *g = new QGroupBox(parent);
    g->setObjectName(name);
    g->setGeometry(unitsRect(x, y, w, h));
    // Sent behind the siblings that exist already, or it would cover them and take their clicks.
    g->lower();
    return g;
}

QFrame *line(QWidget *parent, const QString &name, int x, int y, int w) {
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setGeometry(unitsRect(x, y, w, 12));
    return f;
}

void background(QWidget *w, const QColor &colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // A child widget does not paint its Window colour unless it fills its own background.
    w->setAutoFillBackground(true);
}

void paintNow(QWidget *w) {
    w->repaint();
    // User input stays queued, so a click cannot start a handler in the middle of this call.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace rt::ui
