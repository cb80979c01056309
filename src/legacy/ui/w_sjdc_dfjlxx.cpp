/*
 * Exports award records on two pages that share one directory choice and one message line. Page 1
 * fills dw_1 through m_list, for all years or one, and exports its ticked rows; page 2 leaves its
 * year, batches and list to ledgerPage and writes ticked ledger rows out again. The constructor
 * builds both pages before it listens for page changes, and onOpen then binds the lists to the
 * database. Each run keeps its outcome in a member, from which the messages are made, and on page
 * 1 also the decision to refresh the list.
 */
#include "legacy/ui/w_sjdc_dfjlxx.h"

#include "export/exportlist.h"
#include "export/ledger.h"
#include "export/ui/exportpage.h"
#include "export/ui/ledgerpage.h"
#include "legacy/ui/awardexportwindows.h"
#include "app/appcontext.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/layoutunits.h"
#include "runtime/ui/picture.h"
#include "runtime/ui/windows.h"
#include "shared/stagedarchive.h"
#include "shared/ui/drivepickercontrols.h"
#include "shared/ui/interruptedexports.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using rt::ui::Look;

namespace {

const QString kTitle = QStringLiteral("系统提示信息");
const QString kBusy = QStringLiteral("正在进行数据导出，请稍候......");

Look songti(bool bold = false, const char *colour = nullptr) { return Look{QStringLiteral("宋体"), 9, bold, colour}; }

// The hint both directory buttons give before they list.
void directoryHint() {
    rt::MessageBox(kTitle, QStringLiteral("文件目录要满足DOS的命令要求：不能有中文、空格、下划线等，长度不超过4个字符"));
}

} // namespace

w_sjdc_dfjlxx::w_sjdc_dfjlxx(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_sjdc_dfjlxx"));
    // The window names itself by its banner.
    setWindowTitle(QStringLiteral("科技奖励信息数据导出"));
    setFixedSize(rt::unitsSize(3658, 2641));
    rt::ui::background(this, QColor(192, 192, 192));

    // This DataWindow is never shown by the window: onOpen only reads the sort items for
    // ddlb_sortcol from it.
    dw_sort = new rt::DataWindow(this);
    dw_sort->setObjectName(QStringLiteral("dw_sort"));
    dw_sort->SetDataObject(vemb::awardSortDef());
    dw_sort->setGeometry(rt::unitsRect(2789, 945, 494, 361));
    dw_sort->hide();

    st_2 = rt::ui::label(this, QStringLiteral("st_2"), QStringLiteral("科技奖励信息数据导出"), 1052, 13, 1537, 157,
                         Look{QStringLiteral("Arial"), 24, true, "navy"});
    st_2->setAlignment(Qt::AlignCenter);
    st_2->setFrameShape(QFrame::Panel);
    st_2->setFrameShadow(QFrame::Sunken);
    st_2->setEnabled(false);

    tab_1 = new QTabWidget(this);
    tab_1->setObjectName(QStringLiteral("tab_1"));
    tab_1->setGeometry(rt::unitsRect(0, 165, 3603, 1633));
    tab_1->setFont(QFont(QStringLiteral("宋体"), 9));
    tab_1->setStyleSheet(QStringLiteral("QTabBar::tab { color: red; }"));
    tabpage_1 = vemb::exportPage(QStringLiteral("tabpage_1"));
    tabpage_2 = vemb::exportPage(QStringLiteral("tabpage_2"));
    tab_1->addTab(tabpage_1, QStringLiteral("   未导出成果   "));
    tab_1->addTab(tabpage_2, QStringLiteral("   已导出成果   "));

    // Must exist before the pages are built, because buildPage1 hands it to m_list and buildPage2
    // hands it to ledgerPage.
    sle_5 = rt::ui::edit(this, QStringLiteral("sle_5"), 74, 1837, 3484, 93, Look{QStringLiteral("Arial"), 9});
    sle_5->setStyleSheet(QStringLiteral("QLineEdit { color: red; background: white; }"));

    // One PickerRoot is shared by the directory pickers of both pages, so it has to be made before
    // either page is built.
    m_root = std::make_shared<vemb::PickerRoot>();
    buildPage1();
    buildPage2();
    // Connected last on purpose of order: adding the first tab already makes QTabWidget emit
    // currentChanged, and pageChanged uses m_list and ledgerPage, which exist only after both
    // pages are built.
    connect(tab_1, &QTabWidget::currentChanged, this, [this](int) { pageChanged(); });
}

// Defined here, where export/exportlist.h is included, because the unique_ptr in m_list needs the
// complete ExportList type to delete it.
w_sjdc_dfjlxx::~w_sjdc_dfjlxx() = default;

// Builds the controls of the page first, then the picker and m_list that work on them, and
// connects the events last, so that no handler can meet a control that is not there yet.
void w_sjdc_dfjlxx::buildPage1() {
    QWidget *p = tabpage_1;
    dw_1 = new rt::DataWindow(p);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->setGeometry(rt::unitsRect(83, 577, 3397, 885));
    dw_1->SetDataObject(vemb::awardListDef());

    gb_1 = vemb::exportGroup(p, QStringLiteral("gb_1"), QStringLiteral("选择排序项"), 83, 321, 988, 217);
    ddlb_sortcol = rt::ui::dropDownList(p, QStringLiteral("ddlb_sortcol"), 115, 401, 668, 84,
                                        Look{QStringLiteral("Arial"), 9});
    rb_asc = vemb::exportRadio(p, QStringLiteral("rb_asc"), QStringLiteral("升序"), 801, 373, 206, 77, "red");
    rb_desc = vemb::exportRadio(p, QStringLiteral("rb_desc"), QStringLiteral("降序"), 801, 445, 206, 77, "red");
    // Radio buttons with the same parent exclude one another by default. The separate groups keep
    // the sort direction apart from the export range, so choosing a year does not clear the chosen
    // direction.
    auto *direction = new QButtonGroup(p);
    direction->addButton(rb_asc);
    direction->addButton(rb_desc);
    rb_desc->setChecked(true);

    gb_2 = vemb::exportGroup(p, QStringLiteral("gb_2"), QStringLiteral("导出范围"), 1148, 345, 2149, 201);
    rb_3 = vemb::exportRadio(p, QStringLiteral("rb_3"), QStringLiteral("全部"), 1230, 417, 215, 77, "red");
    rb_4 = vemb::exportRadio(p, QStringLiteral("rb_4"), QStringLiteral("按年份"), 1605, 417, 261, 77, "red");
    st_3 = rt::ui::label(p, QStringLiteral("st_3"), QStringLiteral("年份"), 1898, 429, 151, 65, songti());
    st_4 = rt::ui::label(p, QStringLiteral("st_4"), QStringLiteral("="), 2053, 425, 60, 61,
                         Look{QStringLiteral("Arial"), 9});
    st_4->setAlignment(Qt::AlignCenter);
    ddlb_year = rt::ui::dropDownList(p, QStringLiteral("ddlb_year"), 2172, 409, 375, 84,
                                     Look{QStringLiteral("Arial"), 9});
    rb_5 = vemb::exportRadio(p, QStringLiteral("rb_5"), QStringLiteral("去掉所有选择"), 2675, 413, 458, 77, "blue");
    auto *range = new QButtonGroup(p);
    for (QRadioButton *b : {rb_3, rb_4, rb_5})
        range->addButton(b);
    // The year controls stay hidden until rb_4 is clicked; fillAll and untickAll hide them again.
    st_3->hide();
    st_4->hide();
    ddlb_year->hide();

    st_1 = rt::ui::label(p, QStringLiteral("st_1"), QStringLiteral("请选择导出文件目录"), 87, 221, 581, 77,
                         songti(true, "red"));
    sle_1 = rt::ui::pathText(p, QStringLiteral("sle_1"), 682, 213, 645, 85, songti(false));
    sle_1->setStyleSheet(QStringLiteral("QLineEdit { color: blue; }"));
    cb_1 = rt::ui::button(p, QStringLiteral("cb_1"), QStringLiteral("选择驱动器"), 1427, 201, 325, 101, songti());
    cb_2 = rt::ui::button(p, QStringLiteral("cb_2"), QStringLiteral("选择目录"), 1779, 201, 325, 101, songti());
    lb_2 = rt::ui::listBox(p, QStringLiteral("lb_2"), 1386, 185, 371, 409, songti(false, "blue"));
    lb_1 = rt::ui::listBox(p, QStringLiteral("lb_1"), 1751, 185, 449, 789, songti(false, "blue"));
    cb_dc = rt::ui::button(p, QStringLiteral("cb_dc"), QStringLiteral("导出"), 2817, 213, 247, 97, songti());
    cb_exit = rt::ui::button(p, QStringLiteral("cb_exit"), QStringLiteral("退出"), 3118, 213, 247, 97, songti());
    st_7 = rt::ui::label(p, QStringLiteral("st_7"), QString(), 87, 57, 979, 77, songti(false, "blue"));
    st_7->hide();
    st_status = rt::ui::label(p, QStringLiteral("st_status"), QString(), 2419, 33, 1125, 77, songti(false, "red"));
    st_status->hide();
    // The opened lists cover other controls and must lie on top of them: lb_1 reaches from 185
    // down to 974, while dw_1 already begins at 577.
    for (QWidget *w : std::initializer_list<QWidget *>{ddlb_year, lb_2, lb_1})
        w->raise();

    picker1 = new vemb::DrivePickerControls(cb_1, lb_2, cb_2, lb_1, sle_1, m_root, this);
    // m_list works on dw_1, st_7 and sle_5, so these must exist by now. m_painter is declared
    // before m_list in the class and is therefore destroyed after it.
    m_list = std::make_unique<vemb::ExportList>(dw_1, vemb::awardListDef(), vemb::awardYearListDef(), st_7, sle_5,
                                                m_painter);
    connect(picker1, &vemb::DrivePickerControls::aboutToListDirectories, this, [] { directoryHint(); });

    connect(rb_3, &QRadioButton::clicked, this, [this] { fillAll(); });
    connect(rb_4, &QRadioButton::clicked, this, [this] { showYearChoice(); });
    // QComboBox emits activated only for a choice made by the user, so filling the years in onOpen
    // does not start a retrieval.
    connect(ddlb_year, &QComboBox::activated, this, [this](int) { fillYear(ddlb_year->currentText()); });
    connect(rb_5, &QRadioButton::clicked, this, [this] { untickAll(); });
    // The chosen column and direction both end in wf_sort_dw, which sorts the rows already in dw_1
    // without reading the database.
    vemb::wireSortChoice(ddlb_sortcol, rb_asc, rb_desc, this, is_sort_sequence,
                         [this](const QString &item, const QString &sequence) { wf_sort_dw(item, sequence); });
    connect(cb_dc, &QPushButton::clicked, this, [this] { exportTicked(); });
    connect(cb_exit, &QPushButton::clicked, this, [this] { exitWindow(); });
}

// Follows the order of buildPage1: the controls come first, then picker2 and ledgerPage, which
// receive them, and the connections to the export and exit buttons last.
void w_sjdc_dfjlxx::buildPage2() {
    QWidget *p = tabpage_2;
    lb_3 = rt::ui::listBox(p, QStringLiteral("lb_3"), 2259, 713, 494, 361, songti(), false);
    st_1_1 = rt::ui::label(p, QStringLiteral("st_1_1"), QStringLiteral("请选择导出文件目录"), 87, 49, 554, 69,
                           songti(true, "red"));
    sle_1_1 = rt::ui::pathText(p, QStringLiteral("sle_1_1"), 659, 33, 631, 97, songti());
    sle_1_1->setStyleSheet(QStringLiteral("QLineEdit { color: blue; }"));
    cb_1_1 = rt::ui::button(p, QStringLiteral("cb_1_1"), QStringLiteral("选择驱动器"), 1404, 17, 325, 101, songti());
    cb_2_1 = rt::ui::button(p, QStringLiteral("cb_2_1"), QStringLiteral("选择目录"), 1765, 17, 325, 101, songti());
    lb_2_1 = rt::ui::listBox(p, QStringLiteral("lb_2_1"), 1399, 133, 371, 409, songti(false, "blue"));
    lb_1_1 = rt::ui::listBox(p, QStringLiteral("lb_1_1"), 2195, 165, 449, 789, songti(false, "blue"));
    gb_3 = vemb::exportGroup(p, QStringLiteral("gb_3"), QStringLiteral("导出范围"), 33, 173, 1998, 177);
    st_5 = rt::ui::label(p, QStringLiteral("st_5"), QStringLiteral("导出年份="), 83, 249, 284, 77, songti(true));
    ddlb_1 = rt::ui::dropDownList(p, QStringLiteral("ddlb_1"), 362, 229, 362, 84, songti());
    // The year may be typed as well as picked. NoInsert keeps typed text from being added to the
    // list when Enter is pressed.
    ddlb_1->setEditable(true);
    ddlb_1->setInsertPolicy(QComboBox::NoInsert);
    st_6 = rt::ui::label(p, QStringLiteral("st_6"), QStringLiteral("批次="), 778, 241, 170, 77, songti(true));
    sle_pc = rt::ui::edit(p, QStringLiteral("sle_pc"), 942, 229, 467, 77, songti());
    cb_3 = rt::ui::button(p, QStringLiteral("cb_3"), QStringLiteral("导出"), 2812, 217, 247, 105, songti());
    cb_exit2 = rt::ui::button(p, QStringLiteral("cb_exit2"), QStringLiteral("退出"), 3100, 213, 247, 109, songti());
    st_status_1 = rt::ui::label(p, QStringLiteral("st_status_1"), kBusy, 2657, 29, 796, 77, songti(false, "blue"));
    st_status_1->hide();
    dw_2 = new rt::DataWindow(p);
    dw_2->setObjectName(QStringLiteral("dw_2"));
    dw_2->setGeometry(rt::unitsRect(51, 365, 3511, 1125));
    dw_2->SetDataObject(vemb::awardLedgerAllDef());
    dw_2->SetSort(vemb::awardLedgerSort());

    p_1 = new rt::PictureButton(QStringLiteral("butxjt.bmp"), QStringLiteral("▼"), p);
    p_1->setObjectName(QStringLiteral("p_1"));
    p_1->setGeometry(rt::unitsRect(1413, 229, 87, 77));
    lb_pc = rt::ui::listBox(p, QStringLiteral("lb_pc"), 947, 305, 467, 713, songti(), false);
    // Several batches can be marked together; in this mode a click toggles one entry and leaves
    // the others as they are.
    lb_pc->setSelectionMode(QAbstractItemView::MultiSelection);
    lb_pc->setFrameShadow(QFrame::Sunken);
    lb_pc->setStyleSheet(QStringLiteral("QListWidget { background: white; }"));
    rb_7 = vemb::exportRadio(p, QStringLiteral("rb_7"), QStringLiteral("去掉所有选择"), 1546, 229, 467, 77, "blue");
    rb_7->setEnabled(false);
    rb_7->raise();
    // lb_pc reaches from 305 down to 1018 and dw_2 begins at 365, so without raising, the order of
    // creation would decide which of them is seen. The two directory lists also lie over dw_2.
    for (QWidget *w : std::initializer_list<QWidget *>{lb_pc, lb_2_1, lb_1_1})
        w->raise();
    picker2 = new vemb::DrivePickerControls(cb_1_1, lb_2_1, cb_2_1, lb_1_1, sle_1_1, m_root, this);
    // The views tell the general LedgerPage which ledger table, list definitions, query and sort
    // order to use; the award export differs from others only in what is filled in here. The query
    // is a function because its text depends on the number of batches.
    vemb::LedgerViews views;
    views.table = vemb::kAwardLedger;
    views.all = &vemb::awardLedgerAllDef();
    views.yearBatch = &vemb::awardLedgerYearBatchDef();
    views.layout = &vemb::awardLedgerLayoutDef();
    views.query = [](int batches) { return vemb::awardLedgerQuery(batches); };
    views.sort = vemb::awardLedgerSort();
    ledgerPage = new vemb::LedgerPage(views, ddlb_1, sle_pc, p_1, lb_pc, lb_3, rb_7, dw_2, sle_5, this);
    connect(picker2, &vemb::DrivePickerControls::aboutToListDirectories, this, [] { directoryHint(); });

    vemb::showRetrieval(*dw_2, st_status_1, m_painter, QString(), QStringLiteral("正在调出数据："));

    connect(cb_3, &QPushButton::clicked, this, [this] { reexportTicked(); });
    connect(cb_exit2, &QPushButton::clicked, this, [this] { exitWindow(); });
}

// Fills the choices and binds both lists to sqlca. Binding reads no rows: the list of page 1 is
// first filled when the user clicks rb_3 or picks a year.
void w_sjdc_dfjlxx::onOpen() {
    cb_2->setEnabled(false);
    cb_2_1->setEnabled(false);

    // Sort items: the tag, 40 blanks, "/" and the column; column 1's shown.
    vemb::fillSortChoice(ddlb_sortcol, *dw_sort);
    vemb::fillYearChoice(ddlb_year, vemb::awardYears(sqlca));

    dw_1->SetTransObject(sqlca);
    dw_2->SetTransObject(sqlca);

    // An export that a crash or a failure left unfinished is finished now.
    vemb::tellInterruptedExports(sqlca);
}

// A null year stands for all years, as fillAll passes it. The row count goes straight to listed,
// which tells a failure, so callers need no message of their own.
bool w_sjdc_dfjlxx::retrieveList(const QString &year) { return listed(m_list->retrieve(sqlca, year)); }

// Tells the user about a failed retrieval, which is a negative count. Zero rows count as success:
// an empty list is a normal result when nothing is waiting for export.
bool w_sjdc_dfjlxx::listed(long n) {
    if (n < 0) {
        rt::MessageBox(kTitle, QStringLiteral("未导出成果不能调出：%1").arg(dw_1->lastError()), rt::Icon::StopSign);
        return false;
    }
    return true;
}

void w_sjdc_dfjlxx::fillAll() {
    st_3->hide();
    st_4->hide();
    sle_5->clear();
    rt::HourglassGuard hourglass;
    ddlb_year->hide();
    retrieveList(QString());
    m_list->showFilled();
}

// Only brings up the year controls. The rows in dw_1 stay until a year is picked and fillYear
// runs.
void w_sjdc_dfjlxx::showYearChoice() {
    vemb::showYearChoice(rb_4, {st_3, st_4, ddlb_year});
}

void w_sjdc_dfjlxx::fillYear(const QString &year) {
    rt::HourglassGuard hourglass;
    sle_5->clear();
    // Null already means all years, so a null choice is replaced by a string that is not null.
    // Passed on as it is, it would ask for the whole list instead of one year.
    retrieveList(year.isNull() ? QStringLiteral("") : year);
    m_list->showFilled();
}

void w_sjdc_dfjlxx::untickAll() {
    st_3->hide();
    st_4->hide();
    ddlb_year->hide();
    // The vemb:: prefix is needed, since inside the class the bare name finds this member and not
    // the function that takes a DataWindow.
    vemb::untickAll(*dw_1);
}

void w_sjdc_dfjlxx::wf_sort_dw(const QString &column, const QString &sequence) {
    vemb::sortList(*dw_1, column, sequence);
}

// Exports the ticked rows of dw_1 into the directory in sle_1, then reports the outcome and, when
// a batch was recorded, retrieves the list again so that exported rows leave it.
void w_sjdc_dfjlxx::exportTicked() {
    // Works on a copy, so the progress callback, which holds this window's pointer, does not stay
    // behind in the public exportOptions. A progress callback set there by a caller is replaced
    // for the run.
    vemb::AwardExportOptions options = exportOptions;
    options.progress = [this](const QString &s) { m_painter.show(st_status, s); };
    vemb::runShowing(st_status, QString(), [&] {
        m_lastOutcome = vemb::awardExportTelling(sqlca, sle_1->text(), vemb::awardListRows(*dw_1), options);
    });

    const vemb::AwardOutcome &o = m_lastOutcome;
    const bool done = o.kind == vemb::AwardOutcome::Kind::Done;
    vemb::reportRun(this, sle_1, o.pathRefused(), done);
    // Ticked records can vanish between listing and export. The run still counts as done, and the
    // user learns how many were left out: 5 ticked with 2 deleted gives a message naming 2.
    if (done && !o.missing.empty())
        rt::MessageBox(kTitle, QStringLiteral("有%1条选中的奖励信息在导出前已被删除，没有导出。").arg(o.missing.size()));
    // The test is on the batch and not on done, because a recorded batch changes what page 1
    // should list even if the run ended in some other way.
    if (o.batch.isEmpty())
        return;   // nothing recorded: the list stays as it is
    rt::HourglassGuard hourglass;
    // Repeats the retrieval through m_list, so the window does not have to remember whether all
    // years or one year was listed; a failure is told as after any other filling.
    listed(m_list->again(sqlca));
    m_list->showCountAfterExport();
}

// Index 0 is the page of records not yet exported and 1 the ledger. Any other index, such as -1
// for no page, does nothing.
void w_sjdc_dfjlxx::pageChanged() {
    if (tab_1->currentIndex() == 0)
        m_list->showCountAfterExport();
    else if (tab_1->currentIndex() == 1)
        enterLedgerPage();
}

void w_sjdc_dfjlxx::enterLedgerPage() { ledgerPage->enter(); }

// This method and the next two pass straight on to ledgerPage, which got p_1, ddlb_1 and rb_7 in
// buildPage2. State about the batch list belongs there; a copy kept in the window could fall out
// of step.
void w_sjdc_dfjlxx::pickBatches() { ledgerPage->pick(); }

void w_sjdc_dfjlxx::yearChanged() { ledgerPage->yearChanged(); }

void w_sjdc_dfjlxx::untickLedger() { ledgerPage->untick(); }

void w_sjdc_dfjlxx::reexportTicked() {
    // The status is hidden on every way out.
    vemb::runShowing(st_status_1, kBusy, [&] {
        // ledgerPage->pickerOpen() lets the run know whether the batch list is still open. The
        // ticked rows are read from dw_2 at this moment, so later changes to the list do not
        // affect the run.
        m_lastReexport =
            vemb::awardReexportTelling(sqlca, ledgerPage->pickerOpen(), sle_1_1->text(), vemb::ledgerRows(*dw_2),
                                       [this](const QString &s) { m_painter.show(st_status_1, s); });
    });

    // Unlike after exportTicked, the list is not retrieved again: a re-export records nothing, so
    // the ledger rows on screen stay valid.
    const vemb::AwardOutcome &o = m_lastReexport;
    const bool done = o.kind == vemb::AwardOutcome::Kind::Done;
    vemb::reportRun(this, sle_1_1, o.pathRefused(), done);
    if (done && !o.missing.empty())
        rt::MessageBox(kTitle, QStringLiteral("有%1条选中的奖励信息已不在数据库中，没有导出。").arg(o.missing.size()));
}

void w_sjdc_dfjlxx::exitWindow() {
    rt::HourglassGuard hourglass;
    closeWindow();
}
