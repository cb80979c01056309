/*
 * Lists the stored achievements and opens the certificate window for the current one. onOpen
 * connects the list, retrieves its rows and then fits the window to the columns; from there
 * cur_row follows the row focus of the list. The window holds no data of its own beyond that row
 * number.
 */
#include "app/ui/w_sjcl.h"

#include "datawindows/definitions.h"
#include "runtime/transaction.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/windows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

w_sjcl::w_sjcl(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_sjcl"));
    setWindowTitle(QStringLiteral("科技成果"));
    st_1 = new QLabel(QStringLiteral("“科技成果”属于应用程序的其他程序库，其完整功能不属于本系统；"
                                     "这里只列出已存储的成果，以便打印成果证书。"),
                      this);
    st_1->setObjectName(QStringLiteral("st_1"));
    st_1->setWordWrap(true);
    dw_sjcl = new rt::DataWindow(this);
    dw_sjcl->setObjectName(QStringLiteral("dw_sjcl"));
    dw_sjcl->SetDataObject(dw::definitionRef(u"d_sjcl"));
    dw_sjcl->setMinimumSize(720, 320);
    cb_zs = new QPushButton(QStringLiteral("打印成果证书"), this);
    cb_zs->setObjectName(QStringLiteral("cb_zs"));
    cb_zs->setAutoDefault(false);
    cb_1 = new QPushButton(QStringLiteral("退出"), this);
    cb_1->setObjectName(QStringLiteral("cb_1"));
    cb_1->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cb_zs);
    buttons->addWidget(cb_1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(st_1);
    layout->addWidget(dw_sjcl, 1);
    layout->addLayout(buttons);

    connect(dw_sjcl, &rt::DataWindow::rowFocusChanged, this, [this](long row) { cur_row = row; });
    connect(cb_zs, &QPushButton::clicked, this, [this] {
        // Taken from the list once more, so the row is right even if no focus change was signalled
        // since the last retrieval.
        cur_row = dw_sjcl->GetRow();
        rt::Open(QStringLiteral("w_cgzs_print"), this);
    });
    connect(cb_1, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
}

void w_sjcl::onOpen() {
    // The connection has to be set before Retrieve, and the row and column widths are read after
    // it.
    dw_sjcl->SetTransObject(sqlca);
    dw_sjcl->Retrieve();
    cur_row = dw_sjcl->GetRow();
    fitToList();
}

// The list shows all its columns side by side where the screen has room for
// them; on a narrower screen the window takes the screen's width and the
// list scrolls sideways.  Opened from the frame, the frame's client area is
// the room it has.
void w_sjcl::fitToList() {
    QTableView *grid = dw_sjcl->grid();
    if (!grid)
        return;
    // Width at which no column is cut off: with columns of 900, a hidden row header, a frame of 1,
    // a scroll bar of 16 and 4 around the grid it is 900 + 0 + 2 + 16 + 4 = 922.
    const int list = grid->horizontalHeader()->length() +
                     (grid->verticalHeader()->isVisible() ? grid->verticalHeader()->width() : 0) +
                     2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width() +
                     (dw_sjcl->width() > grid->width() ? dw_sjcl->width() - grid->width() : 0);
    // Stays at the full list width, hence no limit, when there is neither a frame area nor a
    // screen.
    int room = list;
    const QMargins m = layout()->contentsMargins();
    if (const QRect client = frameClientArea(); !client.isEmpty())
        room = client.width() - (frameGeometry().width() - width()) - m.left() - m.right();
    else if (const QScreen *s = screen())
        room = s->availableGeometry().width() - 40 - m.left() - m.right();
    // The floor of 720 wins over the room: a list of 922 gets 800 in a room of 800, but 720 in a
    // room of 600.
    dw_sjcl->setMinimumWidth(std::max(720, std::min(list, room)));
    adjustSize();
    // Comes after adjustSize, since the position depends on the final size.
    placeOverFrame();
}
