#include "runtime/ui/responsewindow.h"

#include "runtime/ui/childsignals.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

namespace rt {
namespace {

QMainWindow *frameOf(const QWidget *w) {
    QWidget *parent = w->parentWidget();
    auto *frame = parent ? qobject_cast<QMainWindow *>(parent->window()) : nullptr;
    if (!frame || !frame->isVisible() || !frame->centralWidget())
        return nullptr;
    return frame;
}

QRect clientArea(const QMainWindow *frame) {
    return QRect(frame->centralWidget()->mapToGlobal(QPoint(0, 0)), frame->centralWidget()->size());
}

// Room a window keeps below its lowest control when it gives up the empty
// band there.
constexpr int kBottomMargin = 8;

// A window taller than the frame's client area gives up as much of the
// empty band below its lowest control (shown or not) as it needs to fit
// there; none of its controls is cut.
void trimToClientArea(QWidget *w, const QRect &client) {
    const int room = client.height() - (w->frameGeometry().height() - w->height());
    if (w->height() <= room)
        return;
    int lowest = 0;
    for (QWidget *c : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!c->isWindow())
            lowest = std::max(lowest, c->geometry().bottom() + 1);
    const int height = std::max(room, lowest + kBottomMargin);
    if (height >= w->height())
        return;
    if (w->minimumHeight() == w->maximumHeight())
        w->setFixedHeight(height);
    else
        w->resize(w->width(), height);
}

// A window opened from a frame stands below the frame's menu bar and tool
// bars, so that it covers neither: centred over the frame as a dialog is,
// and moved down to the top of the frame's client area when it reaches
// above it (on the screen as far as the screen allows).  One that the
// client area has room for (after trimToClientArea) stays inside it, clear
// of the frame's edges.
void keepBelowFrameBars(QWidget *w) {
    QMainWindow *frame = frameOf(w);
    if (!frame)
        return;
    const QRect client = clientArea(frame);
    trimToClientArea(w, client);
    const QRect g = w->frameGeometry();
    QPoint to = g.topLeft();
    if (g.width() <= client.width())
        to.setX(std::clamp(g.left(), client.left(), client.right() + 1 - g.width()));
    if (g.height() <= client.height()) {
        to.setY(std::clamp(g.top(), client.top(), client.bottom() + 1 - g.height()));
    } else if (g.top() < client.top()) {
        int top = client.top();
        if (const QScreen *screen = frame->screen()) {
            const QRect avail = screen->availableGeometry();
            if (top + g.height() > avail.bottom() + 1)
                top = std::max(g.top(), avail.bottom() + 1 - g.height());
        }
        to.setY(top);
    }
    if (to != g.topLeft())
        w->move(w->pos() + (to - g.topLeft()));
}

} // namespace

ResponseWindow::ResponseWindow(QWidget *parent, WindowParm parm)
    : QDialog(parent), m_parm(std::move(parm)) {
    setModal(true);
}

ResponseWindow::~ResponseWindow() { releaseChildSignals(this); }

void ResponseWindow::closeWithReturn(const QString &value) {
    m_return = value;
    m_closing = true;
    done(QDialog::Accepted);
}

void ResponseWindow::closeWindow() {
    m_closing = true;
    done(QDialog::Rejected);
}

void ResponseWindow::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (!m_opened) {
        m_opened = true;
        keepBelowFrameBars(this);
        QTimer::singleShot(0, this, [this] { onOpen(); });
    }
}

void ResponseWindow::placeOverFrame() {
    if (QMainWindow *frame = frameOf(this)) {
        QRect g = frameGeometry();
        g.moveCenter(frame->frameGeometry().center());
        move(pos() + (g.topLeft() - frameGeometry().topLeft()));
    }
    keepBelowFrameBars(this);
}

QRect ResponseWindow::frameClientArea() const {
    const QMainWindow *frame = frameOf(this);
    return frame ? clientArea(frame) : QRect();
}

void ResponseWindow::reject() {
    if (m_closing) {
        QDialog::reject();
        return;
    }
    onExit();
}

void ResponseWindow::closeEvent(QCloseEvent *e) {
    if (m_closing) {
        QDialog::closeEvent(e);
        return;
    }
    e->ignore();
    reject();
}

} // namespace rt
