#include "runtime/ui/responsewindow.h"

#include "runtime/ui/childsignals.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QTimer>

namespace rt {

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
