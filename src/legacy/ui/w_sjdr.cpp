/*
 * Imports a reported data package into the database, in steps that must follow one another: choose
 * the unit, choose the package file, load it into the DataWindows, then save. m_older holds the
 * chosen unit and the import engine, while flows() supplies the shared handling of buttons, status
 * texts and messages. syncState copies the state of m_older into the window's fields after a step.
 * m_saved links the last two steps, so that loaded rows are not stored a second time.
 */
#include "legacy/ui/w_sjdr.h"


#include "app/codelookup.h"
#include "app/failuretext.h"
#include "app/help.h"
#include "app/startup.h"
#include "import/importsave.h"
#include "datawindows/definitions.h"
#include "import/ui/importcontrols.h"
#include "import/ui/w_jgxz.h"
#include "app/appcontext.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/profile.h"
#include "runtime/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/layoutunits.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using vemb::ImportEngine;
using vemb::UnitAttribute;
using vemb::importui::dataWindow;
using vemb::importui::group;
using vemb::importui::hiddenText;
using vemb::importui::radio;

namespace {

const QString kNotice = QStringLiteral("提示信息");

// The action buttons share one row and one size, so only the horizontal position and the initial
// state differ.
QPushButton *action(QWidget *parent, const char *name, const char *text, int x, bool enabled) {
    QPushButton *b = rt::ui::button(parent, QString::fromLatin1(name), QString::fromUtf8(text), x, 250, 247, 96);
    b->setEnabled(enabled);
    return b;
}

} // namespace

w_sjdr::w_sjdr(QWidget *parent, rt::WindowParm parm) : vemb::ImportWindow(parent, std::move(parm)) {
    m_resultsDeleteOnClose = true;
    setObjectName(QStringLiteral("w_sjdr"));
    setWindowTitle(QStringLiteral("数据导入"));
    // A response window without title bar; st_1 is its heading.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(rt::unitsSize(3730, 2464));
    rt::ui::background(this, QColor(192, 192, 192));

    // Frames first, so that the controls they frame lie above them.
    gb_1 = group(this, "gb_1", QStringLiteral("请选择上报成果的单位属性"), 105, 170, 1330, 200);
    gb_3 = group(this, "gb_3", QString(), 1495, 200, 2048, 170);
    gb_2 = group(this, "gb_2", QString(), 105, 380, 1330, 160);
    gb_4 = group(this, "gb_4", QStringLiteral("当前搜索项"), 1495, 370, 2048, 180);
    gb_4->setStyleSheet(QStringLiteral("QGroupBox { color: red; font-weight: bold; }"));

    st_1 = rt::ui::label(this, QStringLiteral("st_1"), QStringLiteral("数据导入"), 1570, 16, 590, 160,
                         {.points = 22, .bold = true, .colour = "darkblue"});
    st_1->setAlignment(Qt::AlignCenter);

    rb_dw = radio(this, "rb_dw", QStringLiteral("成果完成单位"), 160, 260, 571, 80);
    rb_jg = radio(this, "rb_jg", QStringLiteral("成果管理机构"), 780, 260, 571, 80);
    rb_1 = radio(this, "rb_1", QStringLiteral("none"), 256, 168, 247, 76);
    rb_1->hide();
    auto *units = new QButtonGroup(this);
    for (QRadioButton *rb : {rb_1, rb_dw, rb_jg})
        units->addButton(rb);
    // The hidden rb_1 holds the check mark at the start. An exclusive group always keeps one
    // button checked once one is, so this is how both visible unit buttons can appear unchosen
    // until the user clicks one.
    rb_1->setChecked(true);
    // st_wcdw and st_jgdm are hidden carriers of the unit codes, written by syncState. st_jgdm is
    // also read back when the unit chooser is opened for an institution.
    st_wcdw = hiddenText(this, "st_wcdw", QString(), 2126, 108, 247, 68);
    st_jgdm = hiddenText(this, "st_jgdm", QString(), 1403, 176, 247, 68);

    // The working buttons start disabled, since there is no package yet; only exit and help can be
    // used at once.
    cb_dr = action(this, "cb_dr", "导入", 1540, false);
    cb_pc = action(this, "cb_pc", "排重", 1820, false);
    cb_del = action(this, "cb_del", "删除", 2100, false);
    cb_save = action(this, "cb_save", "存储", 2380, false);
    cb_tmfg = action(this, "cb_tmfg", "同名覆盖", 2660, false);
    // Its longer caption needs more than the common width of 247. With 290 it ends at 2950, still
    // short of cb_2 at 2990.
    cb_tmfg->setGeometry(rt::unitsRect(2660, 250, 290, 96));
    cb_2 = action(this, "cb_2", "退出", 2990, true);
    cb_help = action(this, "cb_help", "帮助", 3270, true);
    cb_pcsc = rt::ui::button(this, QStringLiteral("cb_pcsc"), QStringLiteral("排重且删除"), 878, 40, 329, 108);
    cb_pcsc->hide();

    cb_1 = rt::ui::button(this, QStringLiteral("cb_1"), QStringLiteral("请选择要导入文件"), 146, 412, 494, 100);
    sle_1 = rt::ui::pathText(this, QStringLiteral("sle_1"), 680, 416, 720, 92);
    st_currpath = hiddenText(this, "st_currpath", QString(), 1445, 412, 247, 76);
    st_drwjjb = hiddenText(this, "st_drwjjb", QString(), 1490, 312, 247, 76);

    ddlb_pccol = rt::ui::dropDownList(this, QStringLiteral("ddlb_pccol"), 1530, 440, 773, 92,
                                      {.family = QStringLiteral("Arial")});
    ddlb_pccol->setEditable(true);
    st_2 = rt::ui::label(this, QStringLiteral("st_2"), QStringLiteral("搜索内容:"), 2330, 448, 265, 76,
                         {.family = QStringLiteral("Arial"), .bold = true, .colour = "red"});
    sle_ss = rt::ui::edit(this, QStringLiteral("sle_ss"), 2610, 436, 640, 92,
                          {.family = QStringLiteral("Arial"), .colour = "blue"});
    cb_3 = rt::ui::button(this, QStringLiteral("cb_3"), QStringLiteral("搜索"), 3290, 426, 200, 104);
    rb_xs = radio(this, "rb_xs", QStringLiteral("包含"), 1225, 432, 247, 76);
    rb_xd = radio(this, "rb_xd", QStringLiteral("相等"), 955, 432, 219, 76);
    rb_xs->hide();
    rb_xd->hide();
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(rb_xs);
    kinds->addButton(rb_xd);
    // The choice between containing and equal is hidden, and the check mark is set here to equal.
    rb_xd->setChecked(true);

    dw_sort = dataWindow(this, "dw_sort", "d_vemb_sort1");
    dw_1 = dataWindow(this, "dw_1", "d_i_vemb");
    // The width is written as 3657 - 73 so that the right edge falls at 3657. The bottom edge is
    // at 560 + 1740 = 2300, just above the message lines at 2330.
    dw_1->setGeometry(rt::unitsRect(73, 560, 3657 - 73, 1740));
    dw_1->show();
    dw_2 = dataWindow(this, "dw_2", "d_i_cgwcdw");
    dw_3 = dataWindow(this, "dw_3", "d_i_cgwcr");
    dw_4 = dataWindow(this, "dw_4", "d_i_jdwyhmd");
    dw_5 = dataWindow(this, "dw_5", "d_i_zlqk");
    dw_unit = dataWindow(this, "dw_unit", "d_unit_ready");
    dw_unitexpert = dataWindow(this, "dw_unitexpert", "d_unitexpert_all");

    sle_4 = rt::ui::edit(this, QStringLiteral("sle_4"), 105, 2330, 1216, 92, {.colour = "red"});
    sle_4->setReadOnly(true);
    sle_2 = rt::ui::edit(this, QStringLiteral("sle_2"), 1321, 2330, 2258, 92, {.colour = "red"});
    sle_2->setReadOnly(true);
    sle_3 = rt::ui::edit(this, QStringLiteral("sle_3"), 2409, 84, 1166, 80, {.colour = "blue"});
    sle_3->setFrame(false);
    sle_3->setReadOnly(true);
    sle_3->hide();
    st_dr = hiddenText(this, "st_dr", QStringLiteral("正在导入，请稍候......"), 2464, 110, 768, 76, "red");
    st_save = hiddenText(this, "st_save", QStringLiteral("正在进行数据存储，请稍候......"), 2409, 110, 873, 88, "red");
    st_cc = hiddenText(this, "st_cc", QStringLiteral("正在查重，请稍候......"), 2245, 110, 594, 56, "blue");
    st_ss = hiddenText(this, "st_ss", QStringLiteral("正在搜索，请稍候......"), 2235, 110, 859, 76, "blue");
    st_3 = hiddenText(this, "st_3", QString(), 2857, 110, 247, 76, "blue");
    st_sfcf = hiddenText(this, "st_sfcf", QStringLiteral("none"), 1851, 280, 247, 76);
    st_del1 = hiddenText(this, "st_del1", QStringLiteral("正在查找附表中相应的成果值并将其删除...... "), 2181, 110,
                         1125, 76, "blue");
    st_del2 = hiddenText(this, "st_del2", QString(), 3328, 110, 293, 76, "blue");

    // The chooser is kept in a member and called through it, so it can be replaced without
    // touching unitClicked. st_jgdm is read when the chooser opens, not when this lambda is made,
    // so the current institution code is passed.
    chooseUnit = [this](UnitAttribute a) {
        return a == UnitAttribute::CompletingUnit ? w_jgxz::choose(vemb::ReportSource::CompletingUnit, QString(), this)
                                                  : w_jgxz::choose(vemb::ReportSource::Institution, st_jgdm->text(), this);
    };

    connect(rb_dw, &QRadioButton::clicked, this, [this] { unitClicked(UnitAttribute::CompletingUnit); });
    connect(rb_jg, &QRadioButton::clicked, this, [this] { unitClicked(UnitAttribute::Agency); });
    connect(cb_1, &QPushButton::clicked, this, &w_sjdr::choosePackage);
    connect(cb_dr, &QPushButton::clicked, this, &w_sjdr::loadPackage);
    connect(cb_save, &QPushButton::clicked, this, &w_sjdr::save);
    connect(rb_xs, &QRadioButton::clicked, this, [this]() { enableCheck(); });
    connect(rb_xd, &QRadioButton::clicked, this, [this]() { enableCheck(); });
    connect(cb_help, &QPushButton::clicked, this, &w_sjdr::help);
    // The search, duplicate and exit controls are handed to the shared code of ImportWindow.
    // cb_pc, cb_del and cb_tmfg are not connected here either; they are passed on through
    // buttons().
    wireEditTools(cb_3, ddlb_pccol, sle_ss, cb_pcsc, cb_2);
}

w_sjdr::~w_sjdr() = default;

// The DataWindows are assigned by position. They all have the same type, so swapping two of them
// would still compile and send rows to the wrong list.
vemb::EditArea w_sjdr::editArea() const { return vemb::EditArea{{dw_1, dw_2, dw_3, dw_4, dw_5, dw_unit, dw_unitexpert}}; }

// The const_cast is needed because this method is const while the result takes a pointer to a
// window that may be changed. The entries are positional, so the null one must keep its place.
vemb::ImportButtons w_sjdr::buttons() const {
    return {const_cast<w_sjdr *>(this), dw_1, cb_1, cb_pc, cb_del, cb_save, cb_tmfg, nullptr, st_sfcf, st_cc, st_3};
}

// Builds a new value on each call from pointers to the window's controls. It holds no progress of
// its own between calls; what has to last lives in m_older and m_saved.
vemb::ImportFlows w_sjdr::flows() const {
    return {buttons(), editArea(), sle_2, st_del1, st_del2, st_ss, sle_4, kNotice, kNotice, rt::Buttons::YesNo};
}

void w_sjdr::onOpen() {
    // The search columns of d_vemb_sort1.
    offerSearchColumns(*dw_sort);
}

// Copies in one direction, from m_older to the fields. It has to run after a step that changes the
// unit or the package, or the fields, and with them the code offered to the chooser, would show
// the earlier state.
void w_sjdr::syncState() {
    const ImportEngine &e = m_older.engine();
    sle_1->setText(e.path());
    st_currpath->setText(e.folder());
    st_drwjjb->setText(e.flag());
    st_wcdw->setText(m_older.st_wcdw());
    st_jgdm->setText(m_older.st_jgdm());
}

void w_sjdr::unitClicked(UnitAttribute attribute) {
    // The chooser's unit is the unit of the packages chosen from now on.
    const std::optional<vemb::ImportTarget> unit = chooseUnit ? chooseUnit(attribute) : std::nullopt;
    m_older.setUnit(attribute, unit);
    syncState();
}

void w_sjdr::choosePackage() {
    // The refusal is asked for before the file dialog opens, so the user does not pick a file that
    // could not be accepted.
    if (const QString refusal = m_older.choiceRefusal(); !refusal.isEmpty()) {
        rt::MessageBox(kNotice, refusal, rt::Icon::Exclamation);
        return;
    }
    QString path, name;
    rt::GetFileOpenName(QStringLiteral("导入文件选择:"), path, name, QStringLiteral("ARJ"),
                        QStringLiteral("ARJ files(*.ARJ),*.ARJ"), this);
    // The engine's work and the refresh of the fields are passed as callbacks, which leaves their
    // order and the state of cb_dr to the shared flow.
    flows().choose(
        cb_dr, m_older.engine(), [&] { return m_older.choose(path, name); }, [this] { syncState(); });
}

// Loads the chosen package into the DataWindows of editArea(). The hooks come from the shared flow
// and are only passed through to m_older.
void w_sjdr::loadPackage() {
    const bool loaded = flows().load(
        cb_dr, st_dr, [this](ImportEngine::LoadHooks hooks) { return m_older.load(editArea(), sqlca, hooks); },
        [this] { syncState(); });
    // Only a successful load opens the way for another save. After a failed one m_saved keeps its
    // value, so rows stored earlier cannot be stored again by mistake.
    if (loaded)
        m_saved = false;
}

// A plain save names no stored achievements to overwrite.
void w_sjdr::save() { saveEditArea({}); }

// Stores the loaded rows, replacing the achievements given in overwrite. The list is taken by
// value and moved into the save input, so it is empty afterwards. False means that nothing was
// stored by this call.
bool w_sjdr::saveEditArea(std::vector<vemb::StoredAchievement> overwrite) {
    // Stops a second save of the same rows. The flag is passed on to the shared save flow below
    // and is cleared in loadPackage.
    if (m_saved)
        return false;   // the rows in dw_1 are stored already
    // The package's unit is the one chosen with the unit buttons when
    // the package was chosen.
    return flows().save(st_save, sle_3, sqlca, m_older.saveInput(std::move(overwrite)),
                        QStringLiteral("数据存储失败，库中数据未作任何改变：\n"), m_saved);
}

void w_sjdr::help() { vemb::showWindowHelp(QStringLiteral("w_sjdr"), this); }
