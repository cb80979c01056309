/*
 * Runs a form of two pages over dw_1, the own unit, and dw_2, the list of subordinate units, with
 * five edits below the list that show one of its rows. Before changes on the list page are counted
 * or stored, typed text goes from the edits into that row (flushEdits), and AcceptText takes over
 * the cell still being edited; a refusal at either step stops the action. The two store methods
 * return nothing and report through save_flag, which page changes and exits read right after the
 * call. m_page remembers the settled page and m_editsRow the row the edits belong to.
 */
#include "units/ui/w_glrz.h"

#include "app/help.h"
#include "datawindows/definitions.h"
#include "app/appcontext.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/layoutunits.h"
#include "units/registration.h"
#include "units/ui/controls.h"
#include "units/userlistsheet.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

using namespace vemb::unitforms;

const QString kOwnChanged = QStringLiteral("'本单位属性'已做改动，希望存储所做的更新吗?");
// Leaving the page asks with a full-width comma, closing from it with an ASCII one.
const QString kUnitsChangedOnLeave = QStringLiteral("'下属单位列表'已做改动，希望存储所做的更新吗?");
const QString kUnitsChangedOnExit = QStringLiteral("'下属单位列表'已做改动,希望存储所做的更新吗?");

bool askToStore(const QString &question) {
    return rt::MessageBox(QStringLiteral("系统提示信息"), question, rt::Icon::Exclamation, rt::Buttons::YesNo, 1) == 1;
}

// The level a new own unit takes when the window is opened without a
// parameter: the one passed last (the login's choice at the first start).
std::optional<QString> &lastParm() {
    // Static, so the value outlives the window: after an opening with "1", a later one without a
    // parameter still finds "1". It is empty until a parameter has been passed.
    static std::optional<QString> parm;
    return parm;
}

} // namespace

w_glrz::w_glrz(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_glrz"));
    setWindowTitle(QStringLiteral("用户注册"));
    setFixedSize(rt::unitsSize(3300, 2260));

    st_6 = label(this, QStringLiteral("st_6"), QStringLiteral("用户注册"), 1150, 30, 1000, 150, true);
    QFont heading = st_6->font();
    heading.setPointSize(22);
    st_6->setFont(heading);
    st_6->setAlignment(Qt::AlignCenter);
    st_6->setStyleSheet(QStringLiteral("color: rgb(0, 0, 128);"));
    cb_1 = button(this, QStringLiteral("cb_1"), QStringLiteral("帮助"), 2800, 60, 380, 108);

    tab_1 = new QTabWidget(this);
    tab_1->setObjectName(QStringLiteral("tab_1"));
    tab_1->setGeometry(rt::unitsRect(40, 220, 3220, 2000));
    const QString pad(6, u' ');

    // ---- page 1: the own unit ---------------------------------------------------
    tabpage_1 = new QWidget;
    tabpage_1->setObjectName(QStringLiteral("tabpage_1"));
    // The page is created without a parent; addTab hands it to the tab widget, which owns it from
    // then on.
    tab_1->addTab(tabpage_1, pad + QStringLiteral("本单位属性") + pad);
    dw_1 = new rt::DataWindow(tabpage_1);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->SetDataObject(dw::definitionRef(u"d_userid"));
    dw_1->setGeometry(rt::unitsRect(60, 60, 2500, 1700));
    cb_save1 = button(tabpage_1, QStringLiteral("cb_save1"), QStringLiteral("存储"), 2680, 500, 400, 110);
    cb_exit1 = button(tabpage_1, QStringLiteral("cb_exit1"), QStringLiteral("退出"), 2680, 700, 400, 110);

    // ---- page 2: the subordinate units --------------------------------------------
    tabpage_2 = new QWidget;
    tabpage_2->setObjectName(QStringLiteral("tabpage_2"));
    // The order of the addTab calls fixes the indexes, 0 for the own unit and 1 for the list, on
    // which unitsPageShown, showUnitsPage and tabChanged rely.
    tab_1->addTab(tabpage_2, pad + QStringLiteral("下属单位列表") + pad);
    dw_2 = new rt::DataWindow(tabpage_2);
    dw_2->setObjectName(QStringLiteral("dw_2"));
    dw_2->SetDataObject(dw::definitionRef(u"d_userlist"));
    dw_2->setGeometry(rt::unitsRect(40, 40, 2560, 1000));
    ln_1 = line(tabpage_2, QStringLiteral("ln_1"), 40, 1080, 2560);
    st_1 = label(tabpage_2, QStringLiteral("st_1"), QStringLiteral("单位地址："), 40, 1140, 500, 90);
    sle_1 = edit(tabpage_2, QStringLiteral("sle_1"), 560, 1130, 2040, 96, 100);
    st_3 = label(tabpage_2, QStringLiteral("st_3"), QStringLiteral("邮政编码："), 40, 1270, 500, 90);
    sle_2 = edit(tabpage_2, QStringLiteral("sle_2"), 560, 1260, 700, 96, 6);
    st_2 = label(tabpage_2, QStringLiteral("st_2"), QStringLiteral("审核员："), 1360, 1270, 400, 90);
    sle_3 = edit(tabpage_2, QStringLiteral("sle_3"), 1760, 1260, 840, 96, 20);
    st_4 = label(tabpage_2, QStringLiteral("st_4"), QStringLiteral("电话(含区号)："), 40, 1400, 520, 90);
    sle_4 = edit(tabpage_2, QStringLiteral("sle_4"), 560, 1390, 1200, 96, 20);
    st_5 = label(tabpage_2, QStringLiteral("st_5"), QStringLiteral("电子邮件："), 40, 1530, 500, 90);
    sle_5 = edit(tabpage_2, QStringLiteral("sle_5"), 560, 1520, 2040, 96, 100);
    gb_1 = frame(tabpage_2, QStringLiteral("gb_1"), 2660, 40, 500, 1040);
    cb_add = button(tabpage_2, QStringLiteral("cb_add"), QStringLiteral("增加"), 2710, 120, 400, 110);
    cb_del = button(tabpage_2, QStringLiteral("cb_del"), QStringLiteral("删除"), 2710, 300, 400, 110);
    cb_save2 = button(tabpage_2, QStringLiteral("cb_save2"), QStringLiteral("存储"), 2710, 480, 400, 110);
    cb_excel = button(tabpage_2, QStringLiteral("cb_excel"), QStringLiteral("生成EXCEL表"), 2710, 660, 400, 110);
    cb_exit2 = button(tabpage_2, QStringLiteral("cb_exit2"), QStringLiteral("退出"), 2710, 840, 400, 110);

    connect(cb_1, &QPushButton::clicked, this, &w_glrz::help);
    // Connected after both pages are in place, because Qt already reports a change of the current
    // page when the first one is added.
    connect(tab_1, &QTabWidget::currentChanged, this, &w_glrz::tabChanged);
    connect(cb_save1, &QPushButton::clicked, this, &w_glrz::saveOwnUnit);
    connect(cb_exit1, &QPushButton::clicked, this, &w_glrz::exitOwnUnit);
    connect(cb_add, &QPushButton::clicked, this, &w_glrz::addUnit);
    connect(cb_del, &QPushButton::clicked, this, &w_glrz::deleteUnit);
    connect(cb_save2, &QPushButton::clicked, this, &w_glrz::storeUnits);
    connect(cb_excel, &QPushButton::clicked, this, &w_glrz::writeSheet);
    connect(cb_exit2, &QPushButton::clicked, this, &w_glrz::exitUnits);

    // What is typed below the list goes into the row the edits show.
    for (QLineEdit *e : {sle_1, sle_2, sle_3, sle_4, sle_5})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { flushEdit(e); });
    // The list's current row has moved on by now, so the flush goes by m_editsRow and not by
    // GetRow to find the row the typed text belongs to.
    connect(dw_2, &rt::DataWindow::rowFocusChanged, this, [this](long) {
        flushEdits();
        if (dw_2->RowCount() > 0)
            wf_setvalue();
    });
    // A click acts only when the edits show another row than the current one, which includes
    // m_editsRow being 0. On the row already shown it leaves typed text alone.
    connect(dw_2, &rt::DataWindow::clicked, this, [this](long, int) {
        if (dw_2->RowCount() > 0 && dw_2->GetRowIdFromRow(dw_2->GetRow()) != m_editsRow) {
            flushEdits();
            wf_setvalue();
        }
    });
}

w_glrz::~w_glrz() = default;

void w_glrz::onOpen() {
    // Remembered before the read, because the branch for a new own unit takes its level from
    // lastParm.
    if (parm())
        lastParm() = parm();
    dw_1->SetTransObject(sqlca);
    const long n = dw_1->Retrieve();
    if (n < 0) {
        // Nothing can be saved over a registration that could not be read.
        rt::MessageBox(QStringLiteral("系统信息"), QStringLiteral("不能读取本单位信息：") + sqlca.SQLErrText,
                       rt::Icon::StopSign);
        cb_save1->setEnabled(false);
        cb_save2->setEnabled(false);
        showUnitsPage(false);
        return;
    }
    // No own unit is stored yet, so the inserted row is row 1. Only a remembered "1" gives level
    // "1" and shows the second page; "2", another text or no parameter so far gives level "2".
    if (n == 0) {
        dw_1->InsertRow(0);
        const bool agency = lastParm() == QStringLiteral("1");
        dw_1->SetItem(1, QStringLiteral("unit_level"), agency ? QStringLiteral("1") : QStringLiteral("2"));
        showUnitsPage(agency);
        return;
    }
    showUnitsPageByLevel();
}

// Takes the exit of the page in front, which asks about that page's changes alone. The other
// page's changes were asked about when it was left.
void w_glrz::onExit() {
    if (tab_1->currentWidget() == tabpage_2)
        exitUnits();
    else
        exitOwnUnit();
}

void w_glrz::help() {
    v_help.clear();
    vemb::showWindowHelp(QStringLiteral("w_glrz"), this);
}

bool w_glrz::unitsPageShown() const { return tab_1->isTabVisible(1); }

// Signals are blocked because hiding the current tab or setting the index would otherwise run
// tabChanged with its questions and stores. The first page is selected explicitly when the second
// disappears, and m_page is read back from the widget so that it names the page really in front.
void w_glrz::showUnitsPage(bool shown) {
    const QSignalBlocker block(tab_1);
    tab_1->setTabVisible(1, shown);
    if (!shown)
        tab_1->setCurrentIndex(0);
    m_page = tab_1->currentIndex();
}

// Reads the level from the row held in dw_1, so an accepted level counts before it is stored.
// Without a row the page is hidden.
void w_glrz::showUnitsPageByLevel() {
    showUnitsPage(dw_1->RowCount() > 0 && vemb::unitLevelFrom(dw_1->GetItemString(1, QStringLiteral("unit_level"))) ==
                                              vemb::UnitLevel::ManagementAgency);
}

// Resetting m_page matters as much as blocking the signal. tabChanged has already set it to the
// page being refused; left at 1 after a return to page 0, the next click on the second tab would
// end at the comparison with m_page and skip the checks and the reading of the list.
void w_glrz::selectPage(int index) {
    const QSignalBlocker block(tab_1);
    tab_1->setCurrentIndex(index);
    m_page = tab_1->currentIndex();
}

// Runs when the tab has already changed, so a refusal moves back to the old page instead of
// preventing the change. Towards the list the own unit is settled first and the list read
// afterwards; towards the own unit only the list has to be settled.
void w_glrz::tabChanged(int index) {
    if (index == m_page)
        return;
    m_page = index;
    if (index == 1) {
        if (dw_1->AcceptText() != 1) {
            selectPage(0);
            return;
        }
        // After a "no" the changes stay in dw_1, which is not read again on coming back, so the
        // next change of page or exit asks about them once more.
        if (dw_1->ModifiedCount() > 0 && askToStore(kOwnChanged)) {
            saveOwnUnit();
            if (save_flag == u"N") {
                selectPage(0);
                return;
            }
        }
        // A save as an achievement-completing unit has taken the page away.
        if (!unitsPageShown()) {
            selectPage(0);
            return;
        }
        enterUnitsPage();
        return;
    }
    if (!flushEdits() || dw_2->AcceptText() != 1) {
        selectPage(1);
        return;
    }
    // Deletions count as changes too: they would be lost on coming back.
    if ((dw_2->ModifiedCount() > 0 || dw_2->DeletedCount() > 0) && askToStore(kUnitsChangedOnLeave)) {
        storeUnits();
        if (save_flag == u"N")
            selectPage(1);
    }
}

void w_glrz::saveOwnUnit() {
    save_flag = QStringLiteral("Y");
    if (dw_1->AcceptText() != 1) {
        save_flag = QStringLiteral("N");
        return;
    }
    // Evaluated before the store and again after it, since the store works on dw_1 itself and may
    // leave another level there than the one entered.
    showUnitsPageByLevel();
    const vemb::StoreOutcome o = vemb::saveOwnUnit(*dw_1);
    save_flag = o.ok ? QStringLiteral("Y") : QStringLiteral("N");
    showUnitsPageByLevel();
    // A named column gets the cursor. Its page has to be brought forward first, because this
    // method also runs from tabChanged, when the second page is already in front.
    if (!o.column.isEmpty()) {
        selectPage(0);
        dw_1->setFocus(Qt::OtherFocusReason);
        dw_1->SetColumn(o.column);
    }
}

void w_glrz::exitOwnUnit() {
    if (dw_1->AcceptText() != 1)
        return;
    if (dw_1->ModifiedCount() > 0 && askToStore(kOwnChanged)) {
        saveOwnUnit();
        // A store that failed keeps the window open with the input; answering "no" skips this
        // branch and closes without storing.
        if (save_flag == u"Y")
            closeWindow();
        return;
    }
    closeWindow();
}

// ---- the subordinate-unit page ---------------------------------------------------

void w_glrz::enterUnitsPage() {
    // Each entry reads the list afresh, which drops whatever an earlier visit left unstored in
    // dw_2.
    dw_2->SetTransObject(sqlca);
    const long n = dw_2->Retrieve();
    if (n < 0)
        rt::MessageBox(QStringLiteral("系统信息"), QStringLiteral("不能读取下属单位：") + dw_2->lastError(),
                       rt::Icon::StopSign);
    // Cleared before the scroll, which can raise rowFocusChanged: row ids from before the read no
    // longer count, and with 0 flushEdit discards old edit text instead of writing it into a row
    // of the new list.
    m_editsRow = 0;
    dw_2->ScrollToRow(1);
    dw_2->SetRowFocusIndicator(true);
    if (n > 0)
        wf_setvalue();
}

// setText also resets the modified mark of a QLineEdit, so the blanks are not taken for typed
// input and flushEdits leaves the row alone.
void w_glrz::wf_setnull() {
    for (QLineEdit *e : {sle_1, sle_2, sle_3, sle_4, sle_5})
        e->setText(QString());
}

void w_glrz::wf_setvalue() {
    const long row = dw_2->GetRow();
    if (row <= 0)
        return;
    sle_1->setText(dw_2->GetItemString(row, QStringLiteral("unit_addr")));
    sle_2->setText(dw_2->GetItemString(row, QStringLiteral("unit_zip")));
    sle_3->setText(dw_2->GetItemString(row, QStringLiteral("unit_checker")));
    sle_4->setText(dw_2->GetItemString(row, QStringLiteral("unit_tel")));
    sle_5->setText(dw_2->GetItemString(row, QStringLiteral("unit_email")));
    // The id is kept and not the number, because numbers shift when rows are inserted or deleted:
    // with row 2 of 3 gone, the former row 3 is row 2 but can still be found by its id.
    m_editsRow = dw_2->GetRowIdFromRow(row);
}

namespace {
const char *editColumn(int index) {
    // The order must match the arrays of edits in flushEdit and focusUnitColumn: index 1 is
    // unit_zip here and sle_2 there. The index is not checked, so callers keep it within 0 to 4.
    static const char *const columns[] = {"unit_addr", "unit_zip", "unit_checker", "unit_tel", "unit_email"};
    return columns[index];
}
} // namespace

// True means that nothing is left to write, which includes an untouched edit and one whose row no
// longer exists. False comes only from a refused SetItem, and then the modified mark stays, so the
// next flush tries again.
bool w_glrz::flushEdit(QLineEdit *e) {
    // editingFinished also follows a Return with nothing typed; without this test that would write
    // the item and could mark the row as changed.
    if (!e->isModified())
        return true;
    const QLineEdit *edits[] = {sle_1, sle_2, sle_3, sle_4, sle_5};
    // The position in the array selects the column: sle_4 gives 3 and so unit_tel. An edit that is
    // not among the five gives 5 and is turned away below.
    const int index = static_cast<int>(std::find(std::begin(edits), std::end(edits), e) - std::begin(edits));
    const long row = m_editsRow ? dw_2->GetRowFromRowId(m_editsRow) : 0;
    if (row <= 0 || index >= 5) {
        e->setModified(false);
        return true;
    }
    if (dw_2->SetItem(row, QString::fromLatin1(editColumn(index)), e->text()) != 1) {
        // Too wide for its column: nothing is cut off, the text stays to be corrected.
        rt::MessageBox(QStringLiteral("提示信息"), dw_2->lastError(), rt::Icon::Exclamation);
        e->setFocus(Qt::OtherFocusReason);
        return false;
    }
    e->setModified(false);
    return true;
}

// Stops at the first refused value, which keeps the focus on that edit and shows one message at a
// time. The edits after it keep their marks for the next flush.
bool w_glrz::flushEdits() {
    for (QLineEdit *e : {sle_1, sle_2, sle_3, sle_4, sle_5})
        if (!flushEdit(e))
            return false;
    return true;
}

// A column shown in an edit gets its focus there, any other in the list: "unit_zip" leads to
// sle_2, while "unit_code" matches none and goes to dw_2. The column is set in the current row, so
// callers scroll first.
void w_glrz::focusUnitColumn(const QString &column) {
    QLineEdit *edits[] = {sle_1, sle_2, sle_3, sle_4, sle_5};
    for (int i = 0; i < 5; ++i)
        if (column.compare(QString::fromLatin1(editColumn(i)), Qt::CaseInsensitive) == 0) {
            edits[i]->setFocus(Qt::OtherFocusReason);
            return;
        }
    dw_2->setFocus(Qt::OtherFocusReason);
    dw_2->SetColumn(column);
}

bool w_glrz::unitsChanged() const {
    return dw_2->ModifiedCount() > 0 || dw_2->DeletedCount() > 0 || delete_flag == u"Y";
}

void w_glrz::addUnit() {
    if (!flushEdits() || dw_2->AcceptText() != 1)
        return;
    const vemb::StoreOutcome o = vemb::addSubordinateUnit(*dw_2, dw_2->GetRow());
    if (!o.ok) {
        if (!o.column.isEmpty())
            focusUnitColumn(o.column);
        return;
    }
    // Blanking drops the modified marks before the scroll raises its row change, so no old text
    // can reach the new row. wf_setvalue then ties the edits to that row, even if the scroll
    // raised no event.
    wf_setnull();
    dw_2->ScrollToRow(o.row);
    wf_setvalue();
    dw_2->setFocus(Qt::OtherFocusReason);
    dw_2->SetColumn(QStringLiteral("unit_code"));
}

void w_glrz::deleteUnit() {
    if (!flushEdits())
        return;
    const vemb::DeleteResult r = vemb::deleteSubordinateUnit(*dw_2, dw_2->GetRow());
    if (r == vemb::DeleteResult::Deleted)
        delete_flag = QStringLiteral("Y");
    // The current row may be another one after the deletion, so the edits are tied to it again.
    // With no row left, 0 stands for none.
    if (dw_2->RowCount() > 0)
        wf_setvalue();
    else
        m_editsRow = 0;
}

void w_glrz::storeUnits() {
    delete_flag = QStringLiteral("N");
    save_flag = QStringLiteral("Y");
    if (!flushEdits() || dw_2->AcceptText() != 1) {
        save_flag = QStringLiteral("N");
        return;
    }
    const vemb::StoreOutcome o = vemb::storeSubordinateUnits(*dw_2, dw_2->GetRow());
    save_flag = o.ok ? QStringLiteral("Y") : QStringLiteral("N");
    // The row named by the outcome has to be current before the edits are refilled and the column
    // is focused, since both work on the current row.
    if (o.row > 0)
        dw_2->ScrollToRow(o.row);
    wf_setvalue();
    if (!o.column.isEmpty())
        focusUnitColumn(o.column);
}

void w_glrz::writeSheet() { vemb::exportUserlistSheet(sqlca); }

// Text that cannot be accepted keeps the window open before any question is asked. Unlike the
// change of page, this check also looks at delete_flag, through unitsChanged.
void w_glrz::exitUnits() {
    if (!flushEdits() || dw_2->AcceptText() != 1)
        return;
    if (unitsChanged() && askToStore(kUnitsChangedOnExit)) {
        storeUnits();
        if (save_flag == u"Y")
            closeWindow();
        return;
    }
    closeWindow();
}
