/*
 * Builds the main frame, sizes it to the screen when it is first shown, and carries out what is
 * chosen in the menu. The first show queues openStep, which sets which menu items are visible and
 * may open the registration window. After that a choice travels from the signal of m_main to
 * choose, which runs the command and then applies the menu rules again. The rules depend on the
 * connection sqlca and the global gs_usertype, so they are worked out afresh at each call.
 */
#include "app/ui/w_main.h"

#include "app/help.h"
#include "app/maintenance.h"
#include "app/ui/m_main.h"
#include "app/ui/notices.h"
#include "app/appcontext.h"
#include "runtime/transaction.h"
#include "runtime/ui/childsignals.h"
#include "runtime/ui/layoutunits.h"
#include "runtime/ui/picture.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

w_main::w_main(rt::WindowParm parm, QWidget *parent) : QMainWindow(parent), m_parm(std::move(parm)) {
    setObjectName(QStringLiteral("w_main"));
    setWindowTitle(QStringLiteral("国家Quenmar（v10.0）"));
    setAttribute(Qt::WA_DeleteOnClose);
    // placeOnScreen starts from the same 3721 x 2720 units, so a change of the form size belongs
    // in both places.
    resize(rt::unitsSize(3721, 2720));
    setStyleSheet(QStringLiteral("QMainWindow { background-color: rgb(192, 192, 192); }"));

    m_menu = new m_main(this);
    connect(m_menu, &m_main::chosen, this, qOverload<const vemb::MenuItemDef *>(&w_main::choose));
    statusBar()->setObjectName(QStringLiteral("microhelp"));

    mdi_1 = new QWidget(this);
    mdi_1->setObjectName(QStringLiteral("mdi_1"));
    mdi_1->setAutoFillBackground(true);
    mdi_1->setBackgroundRole(QPalette::Dark);
    setCentralWidget(mdi_1);

    p_1 = new rt::Picture(QStringLiteral("V10封面1.jpg"), QStringLiteral("国家Quenmar（v10.0）"), mdi_1);
    p_1->setObjectName(QStringLiteral("p_1"));
    p_1->setGeometry(rt::unitsRect(0, 4, 3657, 2412));
    // The cover follows the client area as the frame grows or shrinks.
    mdi_1->installEventFilter(this);
    p_1->setFrameShape(QFrame::Box);
    // Disabled on the form: it takes no clicks, its text stays as it is.
    p_1->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!p_1->hasImage()) {
        QFont f = p_1->font();
        f.setPointSize(28);
        f.setBold(true);
        p_1->setFont(f);
        p_1->setAutoFillBackground(true);
        p_1->setBackgroundRole(QPalette::Window);
        p_1->setForegroundRole(QPalette::WindowText);
        p_1->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(214, 228, 245);"
                                          " color: rgb(0, 0, 128); }"));
    }
}

// Runs while this is still a w_main; the base destructors delete the child widgets only
// afterwards.
w_main::~w_main() { rt::releaseChildSignals(this); }

void w_main::placeOnScreen() {
    // The frame's own size, as far as the screen holds it (decorations
    // included), in the middle of the screen rather than in its corner.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    // Title bar and borders: a frame of 1016 x 839 around a 1000 x 800 window gives 16 x 39, so an
    // available area of 1280 x 720 limits the window to 1264 x 681.
    const QSize decorations = frameGeometry().size() - geometry().size();
    resize(rt::unitsSize(3721, 2720).boundedTo(avail.size() - decorations));
    // Read again after the resize, and with the frame included, because move() places a top-level
    // window by the corner of its frame.
    QRect frame = frameGeometry();
    frame.moveCenter(avail.center());
    move(frame.topLeft());
}

void w_main::layoutCover() {
    // The cover picture fills the client area; a picture keeps its
    // proportions and stands in the middle, a text cover takes the whole area.
    const QRect area = mdi_1->rect();
    if (!p_1->hasImage()) {
        p_1->setGeometry(area);
        return;
    }
    const QSize home = rt::unitsSize(3657, 2412);
    // The proportions come from the form size, not from the image file. A 4:3 cover in an area of
    // 1000 x 600 would become 800 x 600, placed at x 100, y 0.
    const QSize fitted = home.scaled(area.size(), Qt::KeepAspectRatio);
    p_1->setGeometry(QRect(QPoint(area.x() + (area.width() - fitted.width()) / 2,
                                  area.y() + (area.height() - fitted.height()) / 2),
                           fitted));
}

bool w_main::eventFilter(QObject *watched, QEvent *e) {
    if (watched == mdi_1 && e->type() == QEvent::Resize)
        layoutCover();
    return QMainWindow::eventFilter(watched, e);
}

void w_main::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    if (!m_opened) {
        m_opened = true;
        placeOnScreen();
        // Queued so that a window opened by openStep does not start inside the show event.
        // m_opened is already set, so a later show does not queue it again.
        QTimer::singleShot(0, this, &w_main::openStep);
    }
}

void w_main::changeEvent(QEvent *e) {
    QMainWindow::changeEvent(e);
    // The event comes on losing activation too; isActiveWindow keeps the gain only.
    if (e->type() == QEvent::ActivationChange && m_opened && isActiveWindow())
        applyMenuRules();
}

void w_main::applyMenuRules() {
    for (const vemb::MenuSetting &s : vemb::menuRules(vemb::registrationRowCount(sqlca), gs_usertype))
        if (QAction *a = m_menu->item(s.item))
            a->setVisible(s.visible);
}

void w_main::openStep() {
    // Applied before the registration window opens, so the menu is right behind it, and once more
    // afterwards because its rows may have changed.
    applyMenuRules();
    if (auto parm = vemb::firstStartRegistrationParm(gs_usertype, m_parm)) {
        rt::OpenWithParm(QStringLiteral("w_glrz"), *parm, this);
        applyMenuRules();
    }
}

void w_main::choose(const QString &itemName) {
    if (const vemb::MenuItemDef *d = vemb::findMenuItem(itemName))
        choose(d);
}

void w_main::choose(const vemb::MenuItemDef *item) {
    switch (item->command) {
    case vemb::MenuCommand::None:
        return;
    case vemb::MenuCommand::OpenWindow:
        rt::Open(item->window, this);
        break;
    case vemb::MenuCommand::BuildUnitTable:
        vemb::buildUnitTable(sqlca, {[this] { openWaitNotice(); }, [this] { closeWaitNotice(); }});
        break;
    case vemb::MenuCommand::CleanLog:
        vemb::cleanDatabaseLog(sqlca);
        break;
    case vemb::MenuCommand::DeleteEmpty:
        vemb::deleteEmptyRecords(sqlca);
        break;
    case vemb::MenuCommand::Help:
        v_help.clear();
        vemb::showWindowHelp(QStringLiteral("w_main"), this);
        break;
    // Returns instead of breaking: the menu rules below would use the connection just closed. With
    // WA_DeleteOnClose the deletion is deferred, so the object still exists on return.
    case vemb::MenuCommand::Exit:
        sqlca.Disconnect();
        close();
        return;
    }
    // The window that was open may have changed the registration.
    applyMenuRules();
}

void w_main::openWaitNotice() {
    // At most one notice exists; a second opening replaces the first.
    closeWaitNotice();
    m_wait = new w_wait(centralWidget());
    m_wait->show();
    m_wait->raise();
    // Painted before the work starts.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void w_main::closeWaitNotice() {
    delete m_wait;
    // Cleared so that another close deletes a null pointer, which does nothing.
    m_wait = nullptr;
}
