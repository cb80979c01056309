/*
 * Builds the data export window and runs its two pages: unexported rows on dw_1 and the ledger of
 * exported rows on dw_2. The constructor creates the controls and onOpen() then fills the choices
 * and gives the lists their transaction; dw_1 stays unfilled until the user picks a range. An
 * export reads the ticked rows, runs the engine with a status label showing, reports the outcome
 * and retrieves the list again if a batch was recorded. Ledger actions are left to LedgerPage.
 * Both pages share the count line sle_5, the progress painter and the pickers' root.
 */
#include "export/ui/w_sjdc.h"

#include "app/help.h"
#include "export/exportlist.h"
#include "app/appcontext.h"
#include "export/ledger.h"
#include "export/ui/exportpage.h"
#include "export/ui/ledgerpage.h"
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

Look songti(bool bold = false, const char *colour = nullptr) { return Look{QStringLiteral("宋体"), 9, bold, colour}; }

} // namespace

w_sjdc::w_sjdc(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_sjdc"));
    setWindowTitle(QStringLiteral("数据导出"));
    // A response window without title bar (its heading names it), of fixed
    // size: it closes by its exit buttons or Esc.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(rt::unitsSize(3648, 2236));
    rt::ui::background(this, QColor(192, 192, 192));

    // Never shown: it only supplies the items that onOpen() puts into the sort choice.
    dw_sort = new rt::DataWindow(this);
    dw_sort->setObjectName(QStringLiteral("dw_sort"));
    dw_sort->SetDataObject(vemb::sortSourceDef());
    dw_sort->setGeometry(rt::unitsRect(1902, 1280, 494, 360));
    dw_sort->hide();

    st_2 = rt::ui::label(this, QStringLiteral("st_2"), QStringLiteral("数据导出"), 1454, 12, 663, 152,
                         Look{QStringLiteral("Arial"), 24, true, "navy"});
    st_2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    st_2->setFrameShape(QFrame::Panel);
    st_2->setFrameShadow(QFrame::Sunken);
    cb_4 = rt::ui::button(this, QStringLiteral("cb_4"), QStringLiteral("帮助"), 3182, 1972, 247, 108,
                          Look{QStringLiteral("Arial"), 9});

    tab_1 = new QTabWidget(this);
    tab_1->setObjectName(QStringLiteral("tab_1"));
    tab_1->setGeometry(rt::unitsRect(27, 204, 3602, 1632));
    tab_1->setFont(QFont(QStringLiteral("宋体"), 9));
    tab_1->setStyleSheet(QStringLiteral("QTabBar::tab { color: red; }"));
    tabpage_1 = vemb::exportPage(QStringLiteral("tabpage_1"));
    tabpage_2 = vemb::exportPage(QStringLiteral("tabpage_2"));
    tab_1->addTab(tabpage_1, QStringLiteral("   未导出成果   "));
    tab_1->addTab(tabpage_2, QStringLiteral("   已导出成果   "));

    sle_5 = rt::ui::edit(this, QStringLiteral("sle_5"), 27, 2092, 3483, 92, Look{QStringLiteral("Arial"), 9});
    sle_5->setStyleSheet(QStringLiteral("QLineEdit { color: red; background: white; }"));

    // Both pickers get this same object, and both pages take sle_5, so these must exist before the
    // pages are built.
    m_root = std::make_shared<vemb::PickerRoot>();
    buildPage1();
    buildPage2();

    connect(cb_4, &QPushButton::clicked, this, [this] { vemb::showWindowHelp(QStringLiteral("w_sjdc"), this); });
    // Connected last on purpose: adding the first tab already emits currentChanged, and
    // pageChanged() would then use m_list before buildPage1() has made it.
    connect(tab_1, &QTabWidget::currentChanged, this, [this](int) { pageChanged(); });
}

w_sjdc::~w_sjdc() = default;

void w_sjdc::buildPage1() {
    QWidget *p = tabpage_1;
    dw_1 = new rt::DataWindow(p);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->setGeometry(rt::unitsRect(87, 552, 3397, 960));
    dw_1->SetDataObject(vemb::exportListDef());

    gb_1 = vemb::exportGroup(p, QStringLiteral("gb_1"), QStringLiteral("选择排序项"), 82, 320, 987, 216);
    ddlb_sortcol = rt::ui::dropDownList(p, QStringLiteral("ddlb_sortcol"), 114, 400, 667, 84,
                                        Look{QStringLiteral("Arial"), 9});
    rb_asc = vemb::exportRadio(p, QStringLiteral("rb_asc"), QStringLiteral("升序"), 800, 372, 206, 76, "red");
    rb_desc = vemb::exportRadio(p, QStringLiteral("rb_desc"), QStringLiteral("降序"), 800, 444, 206, 76, "red");
    // Radio buttons with the same parent exclude one another by default. The direction, range and
    // form buttons all sit on this page, so without a group for each set, choosing a direction
    // would clear the chosen range.
    auto *direction = new QButtonGroup(p);
    direction->addButton(rb_asc);
    direction->addButton(rb_desc);
    rb_desc->setChecked(true);

    gb_2 = vemb::exportGroup(p, QStringLiteral("gb_2"), QStringLiteral("导出范围"), 1147, 344, 2149, 200);
    rb_3 = vemb::exportRadio(p, QStringLiteral("rb_3"), QStringLiteral("全部"), 1234, 416, 215, 76, "red");
    rb_4 = vemb::exportRadio(p, QStringLiteral("rb_4"), QStringLiteral("按年份"), 1605, 416, 261, 76, "red");
    st_3 = rt::ui::label(p, QStringLiteral("st_3"), QStringLiteral("年份"), 1897, 428, 151, 64, songti());
    st_4 = rt::ui::label(p, QStringLiteral("st_4"), QStringLiteral("="), 2053, 424, 59, 60,
                         Look{QStringLiteral("Arial"), 9});
    st_4->setAlignment(Qt::AlignCenter);
    ddlb_year = rt::ui::dropDownList(p, QStringLiteral("ddlb_year"), 2171, 408, 375, 84,
                                     Look{QStringLiteral("Arial"), 9});
    rb_5 = vemb::exportRadio(p, QStringLiteral("rb_5"), QStringLiteral("去掉所有选择"), 2674, 384, 457, 76, "blue");
    rb_6 = vemb::exportRadio(p, QStringLiteral("rb_6"), QStringLiteral("去掉所有涉密成果"), 2674, 448, 576, 76, "blue");
    // The two untick buttons belong to the same exclusive set as the two ranges, so clicking rb_5
    // unchecks rb_3 or rb_4. The checked button therefore does not tell which rows are listed;
    // m_list remembers that itself for again().
    auto *range = new QButtonGroup(p);
    for (QRadioButton *b : {rb_3, rb_4, rb_5, rb_6})
        range->addButton(b);
    // The year controls appear only once rb_4 is clicked, and fillAll() hides them again.
    st_3->hide();
    st_4->hide();
    ddlb_year->hide();

    st_1 = rt::ui::label(p, QStringLiteral("st_1"), QStringLiteral("请选择导出文件目录"), 87, 220, 581, 76,
                         songti(true, "red"));
    sle_1 = rt::ui::pathText(p, QStringLiteral("sle_1"), 681, 212, 645, 84, songti(false));
    sle_1->setStyleSheet(QStringLiteral("QLineEdit { color: blue; }"));
    cb_1 = rt::ui::button(p, QStringLiteral("cb_1"), QStringLiteral("选择驱动器"), 1426, 200, 325, 100, songti());
    cb_2 = rt::ui::button(p, QStringLiteral("cb_2"), QStringLiteral("选择目录"), 1778, 200, 325, 100, songti());
    lb_2 = rt::ui::listBox(p, QStringLiteral("lb_2"), 1385, 184, 370, 408, songti(false, "blue"));
    lb_1 = rt::ui::listBox(p, QStringLiteral("lb_1"), 1751, 184, 448, 788, songti(false, "blue"));
    rb_1 = vemb::exportRadio(p, QStringLiteral("rb_1"), QStringLiteral("上报形式"), 2181, 200, 361, 76, nullptr);
    rb_2 = vemb::exportRadio(p, QStringLiteral("rb_2"), QStringLiteral("数据库形式"), 2181, 264, 411, 72, nullptr);
    auto *form = new QButtonGroup(p);
    form->addButton(rb_1);
    form->addButton(rb_2);
    // Both form buttons are hidden just below, so the user is left with the form checked here.
    rb_1->setChecked(true);
    rb_1->hide();
    rb_2->hide();
    cb_dc = rt::ui::button(p, QStringLiteral("cb_dc"), QStringLiteral("导出"), 2834, 212, 247, 96, songti());
    cb_exit = rt::ui::button(p, QStringLiteral("cb_exit"), QStringLiteral("退出"), 3118, 212, 247, 96, songti());
    st_7 = rt::ui::label(p, QStringLiteral("st_7"), QString(), 87, 56, 978, 76, songti(false, "blue"));
    st_7->hide();
    st_status = rt::ui::label(p, QStringLiteral("st_status"), QString(), 2418, 32, 1125, 76, songti(false, "red"));
    st_status->hide();
    // The lists lie in front of what they overlap.
    for (QWidget *w : std::initializer_list<QWidget *>{ddlb_year, lb_2, lb_1})
        w->raise();

    picker1 = new vemb::DrivePickerControls(cb_1, lb_2, cb_2, lb_1, sle_1, m_root, this);
    // The export button waits while the list fills.
    m_list = std::make_unique<vemb::ExportList>(dw_1, vemb::exportListDef(), vemb::exportYearListDef(), st_7, sle_5,
                                                m_painter, [this](bool busy) { cb_dc->setEnabled(!busy); });

    // clicked fires even when the button is already checked, so clicking it again retrieves all
    // rows afresh. Checking a button from code does not fire it.
    connect(rb_3, &QRadioButton::clicked, this, [this] { fillAll(); });
    connect(rb_4, &QRadioButton::clicked, this, [this] { showYearChoice(); });
    connect(ddlb_year, &QComboBox::activated, this, [this](int) { fillYear(ddlb_year->currentText()); });
    connect(rb_5, &QRadioButton::clicked, this, [this] { untickAll(); });
    connect(rb_6, &QRadioButton::clicked, this, [this] { untickClassified(); });
    // is_sort_sequence is handed over by reference: the wiring writes "a" or "d" into it, and a
    // later choice of another item sorts with the direction last set.
    vemb::wireSortChoice(ddlb_sortcol, rb_asc, rb_desc, this, is_sort_sequence,
                         [this](const QString &item, const QString &sequence) { wf_sort_dw(item, sequence); });
    connect(cb_dc, &QPushButton::clicked, this, [this] { exportTicked(); });
    connect(cb_exit, &QPushButton::clicked, this, [this] { exitWindow(); });
}

void w_sjdc::buildPage2() {
    QWidget *p = tabpage_2;
    st_1_1 = rt::ui::label(p, QStringLiteral("st_1_1"), QStringLiteral("请选择导出文件目录"), 87, 48, 553, 68,
                           songti(true, "red"));
    sle_1_1 = rt::ui::pathText(p, QStringLiteral("sle_1_1"), 658, 32, 631, 96, songti());
    sle_1_1->setStyleSheet(QStringLiteral("QLineEdit { color: blue; }"));
    cb_1_1 = rt::ui::button(p, QStringLiteral("cb_1_1"), QStringLiteral("选择驱动器"), 1403, 16, 325, 100, songti());
    cb_2_1 = rt::ui::button(p, QStringLiteral("cb_2_1"), QStringLiteral("选择目录"), 1765, 16, 325, 100, songti());
    lb_2_1 = rt::ui::listBox(p, QStringLiteral("lb_2_1"), 1399, 132, 370, 408, songti(false, "blue"));
    lb_1_1 = rt::ui::listBox(p, QStringLiteral("lb_1_1"), 1751, 124, 448, 788, songti(false, "blue"));
    gb_3 = vemb::exportGroup(p, QStringLiteral("gb_3"), QStringLiteral("导出范围"), 32, 172, 1998, 176);
    st_5 = rt::ui::label(p, QStringLiteral("st_5"), QStringLiteral("导出年份="), 82, 248, 283, 76, songti(true));
    ddlb_1 = rt::ui::dropDownList(p, QStringLiteral("ddlb_1"), 361, 228, 361, 84, songti());
    // A year can be typed as well as chosen. LedgerPage reads the box through currentText(), so a
    // typed year that is not among the items is used as it stands.
    ddlb_1->setEditable(true);
    st_6 = rt::ui::label(p, QStringLiteral("st_6"), QStringLiteral("批次="), 777, 240, 169, 76, songti(true));
    sle_pc = rt::ui::edit(p, QStringLiteral("sle_pc"), 942, 228, 466, 76, songti());
    cb_3 = rt::ui::button(p, QStringLiteral("cb_3"), QStringLiteral("导出"), 2811, 216, 247, 104, songti());
    cb_exit2 = rt::ui::button(p, QStringLiteral("cb_exit2"), QStringLiteral("退出"), 3099, 212, 247, 108, songti());
    st_9 = rt::ui::label(p, QStringLiteral("st_9"), QString(), 2606, 80, 951, 76, songti(false, "blue"));
    // This label serves both the retrievals of dw_2 and the re-export. A retrieval clears its text
    // when it ends, so reexportTicked() passes the waiting text again instead of relying on the
    // one set here.
    st_status_1 = rt::ui::label(p, QStringLiteral("st_status_1"), QStringLiteral("正在进行数据导出，请稍候......"),
                                2423, 28, 1093, 76, songti(false, "blue"));
    st_status_1->hide();
    dw_2 = new rt::DataWindow(p);
    dw_2->setObjectName(QStringLiteral("dw_2"));
    dw_2->setGeometry(rt::unitsRect(27, 368, 3511, 1124));
    dw_2->SetDataObject(vemb::ledgerAllDef());
    dw_2->SetSort(vemb::ledgerSort());

    // The batch picker: the button at the end of the batch field opens the
    // batch list below the field; closing it lists the chosen batches.
    ddlb_1->setInsertPolicy(QComboBox::NoInsert);
    p_1 = new rt::PictureButton(QStringLiteral("butxjt.bmp"), QStringLiteral("▼"), p);
    p_1->setObjectName(QStringLiteral("p_1"));
    p_1->setGeometry(rt::unitsRect(1413, 228, 87, 76));
    lb_pc = rt::ui::listBox(p, QStringLiteral("lb_pc"), 946, 304, 466, 712, songti(), false);
    // Each click switches one batch on or off, so several can be chosen without holding a key.
    // LedgerPage::pick() reads the selection.
    lb_pc->setSelectionMode(QAbstractItemView::MultiSelection);
    lb_pc->setFrameShadow(QFrame::Sunken);
    lb_pc->setStyleSheet(QStringLiteral("QListWidget { background: white; }"));
    // Holds the batches of the last pick for LedgerPage, which rewrites it on each pick().
    lb_3 = rt::ui::listBox(p, QStringLiteral("lb_3"), 759, 660, 494, 360, songti(), false);
    rb_7 = vemb::exportRadio(p, QStringLiteral("rb_7"), QStringLiteral("去掉所有选择"), 1545, 228, 466, 76, "blue");
    rb_7->setStyleSheet(QStringLiteral("QRadioButton { color: blue; } QRadioButton:disabled { color: gray; }"));
    // Stays disabled until the first pick(), which enables it.
    rb_7->setEnabled(false);
    rb_7->raise();
    for (QWidget *w : std::initializer_list<QWidget *>{lb_pc, lb_2_1, lb_1_1})
        w->raise();
    picker2 = new vemb::DrivePickerControls(cb_1_1, lb_2_1, cb_2_1, lb_1_1, sle_1_1, m_root, this);
    vemb::LedgerViews views;
    views.table = QStringLiteral("dcqkk");
    views.all = &vemb::ledgerAllDef();
    views.yearBatch = &vemb::ledgerYearBatchDef();
    views.layout = &vemb::ledgerLayoutDef();
    views.query = [](int batches) { return vemb::ledgerQuery(batches); };
    views.sort = vemb::ledgerSort();
    // Comes after all the controls it is given, because its constructor connects to them at once.
    // It writes its row count to sle_5, the same line the first page uses.
    ledgerPage = new vemb::LedgerPage(views, ddlb_1, sle_pc, p_1, lb_pc, lb_3, rb_7, dw_2, sle_5, this);

    // The ledger list's retrievals show their progress and hold the picker.
    vemb::showRetrieval(*dw_2, st_status_1, m_painter, QString(), QStringLiteral("正在调出数据："),
                        [this](bool busy) { p_1->setEnabled(!busy); });

    connect(cb_3, &QPushButton::clicked, this, [this] { reexportTicked(); });
    connect(cb_exit2, &QPushButton::clicked, this, [this] { exitWindow(); });
}

void w_sjdc::onOpen() {
    cb_2->setEnabled(false);
    // Only a management agency sees the ledger page. The tab is hidden, not removed, so index 1
    // still means tabpage_2 in pageChanged().
    tab_1->setTabVisible(1, gs_usertype == vemb::UnitLevel::ManagementAgency);
    cb_2_1->setEnabled(false);

    // Sort items: the tag, 40 blanks, "/" and the column; column 1's shown.
    vemb::fillSortChoice(ddlb_sortcol, *dw_sort);
    // A failed read leaves the year choice empty without a message.
    vemb::fillYearChoice(ddlb_year, vemb::exportYears(sqlca));

    dw_1->SetTransObject(sqlca);
    dw_2->SetTransObject(sqlca);

    // An export that a crash or a failure left unfinished is finished now.
    vemb::tellInterruptedExports(sqlca);
}

// A null year asks for all rows; an empty but non-null one still asks for a year. Callers must
// keep the two apart.
bool w_sjdc::retrieveList(const QString &year) { return listed(m_list->retrieve(sqlca, year)); }

// Takes the result of a first or repeated retrieval. An empty list (0) counts as listed; only a
// negative result shows the box and stops the caller.
bool w_sjdc::listed(long n) {
    if (n < 0) {
        rt::MessageBox(kTitle, QStringLiteral("未导出成果不能调出：%1").arg(dw_1->lastError()), rt::Icon::StopSign);
        return false;
    }
    return true;
}

void w_sjdc::fillAll() {
    st_3->hide();
    st_4->hide();
    // Cleared before the retrieval, so that a failed or empty fill does not leave the count of the
    // previous list standing.
    sle_5->clear();
    rt::HourglassGuard hourglass;
    ddlb_year->hide();
    if (!retrieveList(QString()))
        return;
    const long n = dw_1->RowCount();
    if (n == 0)
        return;
    // The end of the retrieval has hidden this label, so it is shown again for the count. The
    // forced empty text is painted whatever the time since the last paint; the counts that follow
    // are throttled, so some of them may not appear.
    st_7->show();
    m_painter.show(st_7, QString(), true);
    QString why;
    const std::optional<long> m = vemb::classifiedCount(
        sqlca, [this](long count) { m_painter.show(st_7, QStringLiteral("正在统计涉密成果数: ") + QString::number(count)); },
        &why);
    st_7->clear();
    st_7->hide();
    // Done before the count's result is looked at: if counting fails, the rows are still ticked
    // and the count line is written without a classified number.
    vemb::tickAll(*dw_1);
    if (!m) {
        hourglass.release();
        rt::MessageBox(kTitle, QStringLiteral("涉密成果数不能统计：%1").arg(why), rt::Icon::StopSign);
    }
    sle_5->setText(vemb::countLineAfterFill(n, m ? m : std::optional<long>()));
}

void w_sjdc::showYearChoice() {
    vemb::showYearChoice(rb_4, {st_3, st_4, ddlb_year});
}

void w_sjdc::fillYear(const QString &year) {
    rt::HourglassGuard hourglass;
    sle_5->clear();
    // An empty choice can give a null string, which retrieveList() would take as all rows, so it
    // is turned into an empty year first.
    if (!retrieveList(year.isNull() ? QStringLiteral("") : year))
        return;
    // Ticks every row as fillAll() does, but no classified count is made for a single year, so the
    // line carries the row count alone.
    m_list->showFilled();
}

void w_sjdc::untickAll() { vemb::untickAll(*dw_1); }

void w_sjdc::untickClassified() {
    vemb::untickClassified(*dw_1);
    // Holds until the next export, where exportTicked() sets sfsm again from the rows actually
    // ticked.
    sfsm = QStringLiteral("N");
}

// Despite its name, column receives the whole item text of the sort choice, with the tag, the
// blanks and "/" before the column, and passes it on unsplit.
void w_sjdc::wf_sort_dw(const QString &column, const QString &sequence) { vemb::sortList(*dw_1, column, sequence); }

// Runs in a fixed order: path, rows, engine run, report, then a new retrieval. The slash is added
// before the run, so a field reading "D:/out" reaches the engine as "D:/out/".
void w_sjdc::exportTicked() {
    // The path field ends with "/" once an export has taken it.
    vemb::endWithSlash(sle_1);
    // Read once, before the run, so sfsm and the engine work from the same rows.
    const std::vector<vemb::ExportListRow> rows = vemb::exportListRows(*dw_1);
    sfsm = vemb::tickedClassified(rows);

    // A copy, so the progress callback set for this run does not stay behind in the member.
    vemb::ExportOptions options = exportOptions;
    options.progress = [this](const QString &s) { m_painter.show(st_status, s); };
    // Questions and the outcome's message are dealt with inside this call. The lambda refers to
    // local variables, which is sound because runShowing() runs it before returning.
    vemb::runShowing(st_status, QString(), [&] { m_lastOutcome = vemb::exportAsking(sqlca, sle_1->text(), rows, options); });

    const vemb::ExportOutcome &o = m_lastOutcome;
    const bool done = o.kind == vemb::ExportOutcome::Kind::Done;
    vemb::reportRun(this, sle_1, o.pathRefused(), done);
    // Rows deleted since the list was filled do not stop the run; their number is told after a
    // finished one. With three entries in missing the box says 3.
    if (done && !o.missing.empty())
        rt::MessageBox(kTitle, QStringLiteral("有%1条选中的成果在导出前已被删除，没有导出。").arg(o.missing.size()));
    // The test is on the batch and not on done, so an outcome that carries a batch refreshes the
    // list even if the run did not finish.
    if (o.batch.isEmpty())
        return;   // nothing recorded: the list stays as it is
    rt::HourglassGuard hourglass;
    // Repeats the last retrieval, all rows or the same year, whatever the year box shows by now.
    if (!listed(m_list->again(sqlca)))
        return;
    // A unit that is not a management agency keeps every row and finds
    // them ticked again.
    if (!o.agency)
        vemb::tickAll(*dw_1);
    m_list->showCountAfterExport();
}

// sle_5 belongs to whichever page is showing, so each change rewrites it. Going to the ledger
// reads it anew, so a batch just exported appears there; coming back only rewrites the count and
// keeps dw_1 and its ticks.
void w_sjdc::pageChanged() {
    if (tab_1->currentIndex() == 0)
        m_list->showCountAfterExport();
    else if (tab_1->currentIndex() == 1)
        enterLedgerPage();
}

void w_sjdc::enterLedgerPage() { ledgerPage->enter(); }

// LedgerPage connects p_1, ddlb_1 and rb_7 itself, so this and the next two functions must not be
// connected to them as well: a second pick() on one click would close the batch list just opened.
void w_sjdc::pickBatches() { ledgerPage->pick(); }

void w_sjdc::yearChanged() { ledgerPage->yearChanged(); }

void w_sjdc::untickLedger() { ledgerPage->untick(); }

// Unlike exportTicked(), this gives the engine the path as it stands in the field and adds the
// slash only afterwards: "D:/out" is passed as typed and then shown as "D:/out/". The ledger list
// is not retrieved again after the run.
void w_sjdc::reexportTicked() {
    vemb::ReexportOptions options;
    options.progress = [this](const QString &s) { m_painter.show(st_status_1, s); };
    vemb::runShowing(st_status_1, QStringLiteral("正在进行数据导出，请稍候......"), [&] {
        m_lastReexport =
            vemb::reexportAsking(sqlca, ledgerPage->pickerOpen(), sle_1_1->text(), vemb::ledgerRows(*dw_2), options);
    });

    const vemb::ReexportOutcome &o = m_lastReexport;
    // A run refused this early has not taken the path, so the field keeps its text, and the focus
    // moves there only if the path was the reason.
    if (o.refusedBeforePath()) {
        vemb::reportRun(this, sle_1_1, o.pathRefused(), false);
        return;
    }
    // The path field ends with "/" once a re-export has taken it.
    vemb::endWithSlash(sle_1_1);
    const bool done = o.kind == vemb::ReexportOutcome::Kind::Done;
    vemb::reportRun(this, sle_1_1, false, done);
    if (done && !o.missing.empty())
        rt::MessageBox(kTitle, QStringLiteral("有%1条选中的成果已不在数据库中，没有导出。").arg(o.missing.size()));
}

void w_sjdc::exitWindow() {
    rt::HourglassGuard hourglass;
    closeWindow();
}
