/*
 * Lets the user pick a directory and writes the chosen achievements there, as a report package or
 * as database-form files. Both buttons take the same path: runWriter calls the export function
 * with the path field and the selection, toldNotDone reports an outcome other than Done, and what
 * comes after it belongs to a finished export. The status line is shared: the export's progress
 * callback writes to it while the call blocks the window, and each button's method decides what it
 * shows afterwards.
 */
#include "queryexport/ui/w_query_sjdc.h"

#include "queryexport/queryexport.h"
#include "app/appcontext.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/layoutunits.h"
#include "runtime/ui/windows.h"
#include "shared/ui/drivepickercontrols.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using rt::ui::Look;

namespace {

const QString kTitle = QStringLiteral("系统提示信息");

// One default-built selection shared by all calls; it is used when m_selection is null, because
// the writers take a reference.
vemb::QuerySelection &noSelection() {
    static vemb::ListSelection none;
    return none;
}

} // namespace

// A selection given by the caller wins; otherwise the one that openQuerySelection reports at this
// moment is kept, which may be null.
w_query_sjdc::w_query_sjdc(QWidget *parent, rt::WindowParm parm, vemb::QuerySelection *selection)
    : rt::ResponseWindow(parent, std::move(parm)),
      m_selection(selection ? selection : vemb::openQuerySelection()) {
    setObjectName(QStringLiteral("w_query_sjdc"));
    setWindowTitle(QStringLiteral("按查询条件导出数据"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(rt::unitsSize(2560, 1100));
    rt::ui::background(this, rt::ui::kPaper);

    st_1 = rt::ui::label(this, QStringLiteral("st_1"), QStringLiteral("请选择导出文件目录："), 50, 90, 700, 80,
                         Look{QStringLiteral("宋体"), 9, false, "red"});
    sle_1 = rt::ui::pathText(this, QStringLiteral("sle_1"), 760, 76, 840, 96, Look{QStringLiteral("宋体"), 9, false, "blue"});
    cb_1 = rt::ui::button(this, QStringLiteral("cb_1"), QStringLiteral("选择驱动器"), 1640, 70, 400, 108);
    cb_2 = rt::ui::button(this, QStringLiteral("cb_2"), QStringLiteral("选择目录"), 2070, 70, 400, 108);
    lb_2 = rt::ui::listBox(this, QStringLiteral("lb_2"), 1640, 190, 400, 600, Look{QStringLiteral("宋体"), 9, false, "blue"});
    lb_1 = rt::ui::listBox(this, QStringLiteral("lb_1"), 2070, 190, 460, 820, Look{QStringLiteral("宋体"), 9, false, "blue"});
    st_status = rt::ui::label(this, QStringLiteral("st_status"), QString(), 50, 300, 1500, 80,
                              Look{QStringLiteral("宋体"), 9, true, "red"});
    gb_1 = rt::ui::frame(this, QStringLiteral("gb_1"), 1020, 820, 1500, 240);
    cb_3 = rt::ui::button(this, QStringLiteral("cb_3"), QStringLiteral("生成上报文件"), 1070, 890, 480, 110);
    cb_5 = rt::ui::button(this, QStringLiteral("cb_5"), QStringLiteral("生成数据库文件"), 1580, 890, 520, 110);
    cb_4 = rt::ui::button(this, QStringLiteral("cb_4"), QStringLiteral("退出"), 2130, 890, 340, 110);
    lb_file = new QListWidget(this);
    lb_file->setObjectName(QStringLiteral("lb_file"));
    lb_file->hide();
    // lb_1 reaches down to 190 + 820 = 1010 and so crosses the frame and cb_4, which start at 820
    // and 890 and were created after it; without raising, they would cover the list.
    lb_2->raise();
    lb_1->raise();
    // A directory is listed below a chosen drive only.
    cb_2->setEnabled(false);

    setTabOrder(cb_4, cb_3);
    setTabOrder(cb_3, cb_5);
    setTabOrder(cb_5, cb_1);
    setTabOrder(cb_1, cb_2);

    picker = new vemb::DrivePickerControls(cb_1, lb_2, cb_2, lb_1, sle_1, nullptr, this);
    connect(cb_3, &QPushButton::clicked, this, &w_query_sjdc::writePackage);
    connect(cb_5, &QPushButton::clicked, this, &w_query_sjdc::writeDbase);
    connect(cb_4, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
    cb_5->setVisible(gs_usertype == vemb::UnitLevel::ManagementAgency);
}

w_query_sjdc::~w_query_sjdc() = default;

void w_query_sjdc::onOpen() {}

// Repaints at once, because a running export keeps the event loop from drawing the new text.
void w_query_sjdc::status(const QString &text) {
    st_status->setText(text);
    rt::ui::paintNow(this);
}

vemb::QueryExportOutcome w_query_sjdc::runWriter(Writer write) {
    vemb::QuerySelection &sel = m_selection ? *m_selection : noSelection();
    // Held in an optional so that reset() can end the hourglass before the method returns and a
    // message box opens.
    std::optional<rt::HourglassGuard> hourglass(std::in_place);
    // A finished database export leaves the status line hidden.
    st_status->show();
    status(QString());
    vemb::QueryExportOptions options;
    options.progress = [this](const QString &s) { status(s); };
    const vemb::QueryExportOutcome o = write(sqlca, sle_1->text(), sel, options);
    hourglass.reset();
    // A refused export leaves the field as the user sees it; otherwise "D/out" becomes "D/out/".
    if (o.kind != vemb::QueryExportOutcome::Kind::Refused && !sle_1->text().trimmed().endsWith(u'/'))
        sle_1->setText(sle_1->text().trimmed() + u'/');
    return o;
}

// True tells the caller to stop: the outcome has been reported and nothing of the success path
// applies.
bool w_query_sjdc::toldNotDone(const vemb::QueryExportOutcome &o) {
    if (o.kind == vemb::QueryExportOutcome::Kind::Done)
        return false;
    status(QString());
    rt::MessageBox(o.title, o.message, o.icon);
    if (o.focusPath)
        sle_1->setFocus();
    return true;
}

void w_query_sjdc::writePackage() {
    const vemb::QueryExportOutcome o = runWriter(&vemb::writeQueryPackage);
    status(QString());
    if (toldNotDone(o))
        return;
    rt::Open(QStringLiteral("w_delay"), this);
    // Ticked achievements that are gone from the database do not fail the export; their number is
    // told after it.
    if (!o.missing.empty())
        rt::MessageBox(kTitle, QStringLiteral("%1条选中的成果已不在数据库中，没有打包。").arg(o.missing.size()));
}

void w_query_sjdc::writeDbase() {
    const vemb::QueryExportOutcome o = runWriter(&vemb::writeDbaseFiles);
    if (toldNotDone(o))
        return;
    // The text is painted at once and the line hidden before the message box opens; runWriter
    // shows it again for the next export.
    status(QStringLiteral("导出完成!!!"));
    st_status->hide();
    rt::MessageBox(kTitle, vemb::dbaseDoneMessage(o));
}
