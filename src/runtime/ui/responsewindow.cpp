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

// A window opened from a frame stands below the frame's menu bar and tool
// bars, so that it covers neither: centred over the frame as a dialog is,
// and moved down to the top of the frame's client area when it reaches
// above it (on the screen as far as the screen allows).
void keepBelowFrameBars(QWidget *w) {
    QWidget *parent = w->parentWidget();
    auto *frame = parent ? qobject_cast<QMainWindow *>(parent->window()) : nullptr;
    if (!frame || !frame->isVisible() || !frame->centralWidget())
        return;
    const int clientTop = frame->centralWidget()->mapToGlobal(QPoint(0, 0)).y();
    const QRect g = w->frameGeometry();
    if (g.top() >= clientTop)
        return;
    int top = clientTop;
    if (const QScreen *screen = frame->screen()) {
        const QRect avail = screen->availableGeometry();
        if (top + g.height() > avail.bottom() + 1)
            top = std::max(g.top(), avail.bottom() + 1 - g.height());
    }
    w->move(w->pos() + QPoint(0, top - g.top()));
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
