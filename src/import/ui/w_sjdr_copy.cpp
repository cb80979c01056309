/*
 * Builds the import window and takes a report package from choice to storage: choosePackage hands
 * the file to m_engine, loadPackage fills the lists of editArea(), and saveEditArea stores them
 * through sqlca. The constructor makes the controls, then the replaceable questions chooseTarget
 * and askYear, then the connections. The steps run through flows(), which is put together anew for
 * each call, and syncState copies the engine's state into the text fields after a choice or a
 * load. m_saved ties the steps together: a good save sets it, a good load clears it, and while it
 * is set neither a save nor a year change runs.
 */
#include "import/ui/w_sjdr_copy.h"

#include "app/codelookup.h"
#include "app/failuretext.h"
#include "app/help.h"
#include "datawindows/definitions.h"
#include "import/importsave.h"
#include "import/ui/importcontrols.h"
#include "import/ui/w_jgxz.h"
#include "app/appcontext.h"
#include "app/startup.h"
#include "runtime/pointer.h"
#include "runtime/profile.h"
#include "runtime/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/layoutunits.h"
#include "runtime/messagebox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using vemb::ImportEngine;
using vemb::importui::dataWindow;
using vemb::importui::group;
using vemb::importui::hiddenText;
namespace importui = vemb::importui;

namespace {

// The choice buttons of this window appear only once a package is chosen.
QRadioButton *radio(QWidget *parent, const char *name, const QString &text, int x, int y, int w, int h) {
    QRadioButton *rb = importui::radio(parent, name, text, x, y, w, h);
    rb->hide();
    return rb;
}

} // namespace

w_sjdr_copy::w_sjdr_copy(QWidget *parent, rt::WindowParm parm) : vemb::ImportWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_sjdr_copy"));
    setWindowTitle(QStringLiteral("数据导入"));
    // A response window without title bar, of fixed size.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(rt::unitsSize(3730, 2464));
    rt::ui::background(this, QColor(192, 192, 192));

    // Frames first, so that the controls they frame lie above them.
    gb_1 = group(this, "gb_1", QStringLiteral("请选择上报成果的单位属性"), 101, 196, 1330, 152);
    gb_1->hide();
    gb_2 = group(this, "gb_2", QString(), 105, 160, 1253, 180);
    gb_3 = group(this, "gb_3", QString(), 1495, 172, 2007, 164);
    gb_4 = group(this, "gb_4", QStringLiteral("当前搜索项"), 110, 364, 1842, 168);
    gb_4->setStyleSheet(QStringLiteral("QGroupBox { color: red; font-weight: bold; }"));
    gb_5 = group(this, "gb_5", QStringLiteral("请键入搜索内容"), 2839, 368, 704, 160);
    gb_5->hide();

    cb_upyear = rt::ui::button(this, QStringLiteral("cb_upyear"), QStringLiteral("更改年份"), 3291, 416, 256, 96);
    // The six buttons that need a package or loaded rows (cb_upyear, cb_tmfg, cb_dr, cb_save,
    // cb_del, cb_pc) start disabled, as the window opens with neither. ImportFlows and
    // ImportButtons switch them as the work goes on.
    cb_upyear->setEnabled(false);
    st_jgmc = hiddenText(this, "st_jgmc", QStringLiteral("none"), 2560, 96, 402, 48);
    dw_unitexpert = dataWindow(this, "dw_unitexpert", "d_unitexpert_all");
    dw_unit = dataWindow(this, "dw_unit", "d_unit_ready");
    sle_4 = rt::ui::edit(this, QStringLiteral("sle_4"), 105, 2316, 1216, 92, {.colour = "red"});
    sle_4->setReadOnly(true);
    dw_cgmpc3 = dataWindow(this, "dw_cgmpc3", nullptr);
    cb_tmfg = rt::ui::button(this, QStringLiteral("cb_tmfg"), QStringLiteral("同名覆盖"), 2651, 220, 274, 96);
    cb_tmfg->setEnabled(false);
    dw_5 = dataWindow(this, "dw_5", "d_i_zlqk");
    dw_cgmpc1 = dataWindow(this, "dw_cgmpc1", nullptr);
    cb_pcsc = rt::ui::button(this, QStringLiteral("cb_pcsc"), QStringLiteral("排重且删除"), 878, 40, 329, 108);
    // Hidden but still needed: wireEditTools connects its clicked signal to removeStored, so the
    // pointer must be valid.
    cb_pcsc->hide();
    st_del2 = hiddenText(this, "st_del2", QString(), 3328, 68, 293, 76, "blue");
    st_del1 = hiddenText(this, "st_del1", QStringLiteral("正在查找附表中相应的成果值并将其删除...... "), 2181, 68,
                         1125, 76, "blue");
    st_3 = hiddenText(this, "st_3", QString(), 2857, 36, 247, 76, "blue");
    dw_cgmpc = dataWindow(this, "dw_cgmpc", nullptr);
    st_2 = rt::ui::label(this, QStringLiteral("st_2"), QStringLiteral("搜索内容:"), 951, 432, 265, 76,
                         {.family = QStringLiteral("Arial"), .bold = true, .colour = "red"});
    sle_3 = rt::ui::edit(this, QStringLiteral("sle_3"), 2409, 84, 1166, 80, {.colour = "blue"});
    sle_3->setFrame(false);
    sle_3->setReadOnly(true);
    sle_3->hide();
    st_ss = hiddenText(this, "st_ss", QStringLiteral("正在搜索，请稍候......"), 2235, 96, 859, 76, "blue");
    st_cc = hiddenText(this, "st_cc", QStringLiteral("正在查重，请稍候......"), 2245, 52, 594, 56, "blue");
    cb_3 = rt::ui::button(this, QStringLiteral("cb_3"), QStringLiteral("搜索"), 1765, 408, 160, 104);
    sle_ss = rt::ui::edit(this, QStringLiteral("sle_ss"), 1253, 420, 466, 92,
                          {.family = QStringLiteral("Arial"), .colour = "blue"});
    st_itemdqdm = hiddenText(this, "st_itemdqdm", QStringLiteral("none"), 2272, 76, 247, 76);
    st_item4 = hiddenText(this, "st_item4", QStringLiteral("none"), 2272, 56, 247, 76);
    dw_sort = dataWindow(this, "dw_sort", "d_vemb_sort1");
    rb_xs = radio(this, "rb_xs", QStringLiteral("包含"), 1225, 432, 247, 76);
    rb_xd = radio(this, "rb_xd", QStringLiteral("相等"), 955, 432, 219, 76);
    rb_xd->setChecked(true);
    ddlb_pccol = rt::ui::dropDownList(this, QStringLiteral("ddlb_pccol"), 146, 424, 773, 92,
                                      {.family = QStringLiteral("Arial")});
    // offerSearchColumns writes the default entry with setEditText and moves the cursor in
    // lineEdit(); both need an editable combo box.
    ddlb_pccol->setEditable(true);
    rb_1 = radio(this, "rb_1", QStringLiteral("none"), 256, 168, 247, 76);
    rb_1->setChecked(true);
    rb_dw = radio(this, "rb_dw", QStringLiteral("成果完成单位"), 247, 184, 571, 76);
    st_wcdw = hiddenText(this, "st_wcdw", QString(), 2126, 108, 247, 68);
    st_1 = rt::ui::label(this, QStringLiteral("st_1"), QStringLiteral("数据导入"), 1499, 16, 590, 160,
                         {.points = 22, .bold = true, .colour = "darkblue"});
    st_1->setFrameShape(QFrame::Box);
    st_1->setAlignment(Qt::AlignCenter);
    cb_help = rt::ui::button(this, QStringLiteral("cb_help"), QStringLiteral("帮助"), 3241, 220, 247, 96);
    sle_1 = rt::ui::pathText(this, QStringLiteral("sle_1"), 690, 220, 599, 92);
    sle_2 = rt::ui::edit(this, QStringLiteral("sle_2"), 1321, 2316, 2258, 92, {.colour = "red"});
    sle_2->setReadOnly(true);
    st_save = hiddenText(this, "st_save", QStringLiteral("正在进行数据存储，请稍候......"), 2409, 24, 873, 88, "red");
    st_sfcf = hiddenText(this, "st_sfcf", QStringLiteral("none"), 1851, 280, 247, 76);
    st_dr = hiddenText(this, "st_dr", QStringLiteral("正在导入，请稍候......"), 2464, 32, 768, 76, "red");
    dw_4 = dataWindow(this, "dw_4", "d_i_jdwyhmd");
    dw_3 = dataWindow(this, "dw_3", "d_i_cgwcr");
    dw_2 = dataWindow(this, "dw_2", "d_i_cgwcdw");
    st_currpath = hiddenText(this, "st_currpath", QString(), 1445, 412, 247, 76);
    st_drwjjb = hiddenText(this, "st_drwjjb", QString(), 1490, 312, 247, 76);
    cb_dr = rt::ui::button(this, QStringLiteral("cb_dr"), QStringLiteral("导入"), 1527, 220, 247, 96);
    cb_dr->setEnabled(false);
    cb_2 = rt::ui::button(this, QStringLiteral("cb_2"), QStringLiteral("退出"), 2962, 220, 247, 96);
    cb_save = rt::ui::button(this, QStringLiteral("cb_save"), QStringLiteral("存储"), 2313, 220, 247, 96);
    cb_save->setEnabled(false);
    cb_del = rt::ui::button(this, QStringLiteral("cb_del"), QStringLiteral("删除"), 2048, 220, 247, 96);
    cb_del->setEnabled(false);
    cb_pc = rt::ui::button(this, QStringLiteral("cb_pc"), QStringLiteral("排重"), 1787, 220, 247, 96);
    cb_pc->setEnabled(false);
    dw_1 = dataWindow(this, "dw_1", "d_i_vemb");
    // The list spans 73 to 3657 units, so its width is 3657 - 73 = 3584.
    dw_1->setGeometry(rt::unitsRect(73, 544, 3657 - 73, 1760));
    // dataWindow hides each list it makes; this is the one the user works in, so it is shown
    // again.
    dw_1->show();
    cb_1 = rt::ui::button(this, QStringLiteral("cb_1"), QStringLiteral("请选择要导入文件"), 146, 212, 494, 104);
    st_jgdm = hiddenText(this, "st_jgdm", QString(), 1403, 176, 247, 68);
    rb_jg = radio(this, "rb_jg", QStringLiteral("成果管理机构"), 841, 240, 571, 80);
    // Two sets of options: the match kind, and the hidden unit kinds.
    auto *kinds = new QButtonGroup(this);
    // Without groups of their own, radio buttons with the same parent exclude one another, and a
    // choice of unit kind would clear the match kind.
    kinds->addButton(rb_xs);
    kinds->addButton(rb_xd);
    auto *units = new QButtonGroup(this);
    for (QRadioButton *rb : {rb_1, rb_dw, rb_jg})
        units->addButton(rb);
    // Checking rb_1 above, before the groups existed, unchecked rb_xd. Both are set again now that
    // each group keeps its own choice.
    rb_xd->setChecked(true);
    rb_1->setChecked(true);
    for (QLabel *l : {st_jgdm, st_wcdw}) {
        QFont f(QStringLiteral("Arial"), 12);
        l->setFont(f);
    }

    // Each call puts the second control right after the first, so the calls have to follow the
    // chain from cb_dr to cb_tmfg; a pair moved out of order changes the path of the Tab key.
    setTabOrder(cb_dr, cb_save);
    setTabOrder(cb_save, cb_del);
    setTabOrder(cb_del, cb_2);
    setTabOrder(cb_2, cb_pc);
    setTabOrder(cb_pc, cb_1);
    setTabOrder(cb_1, sle_ss);
    setTabOrder(sle_ss, cb_3);
    setTabOrder(cb_3, cb_upyear);
    setTabOrder(cb_upyear, ddlb_pccol);
    setTabOrder(ddlb_pccol, sle_2);
    setTabOrder(sle_2, sle_4);
    setTabOrder(sle_4, dw_1);
    setTabOrder(dw_1, cb_help);
    setTabOrder(cb_help, cb_tmfg);

    // The engine is asked when the question comes up during a load, not here, so the chooser gets
    // the source and importjgdm of the package then in hand.
    chooseTarget = [this]() { return w_jgxz::choose(m_engine.source(), m_engine.importjgdm(), this); };
    // The dialog receives the address of the local optional and answers by filling it; an optional
    // left empty means no year was chosen. The address is good only until this function returns,
    // so w_sjdr_upyear has to finish before rt::Open comes back.
    askYear = [this]() {
        std::optional<QString> year;
        rt::Open(QStringLiteral("w_sjdr_upyear"), this, &year);
        return year;
    };

    connect(cb_1, &QPushButton::clicked, this, &w_sjdr_copy::choosePackage);
    connect(cb_dr, &QPushButton::clicked, this, &w_sjdr_copy::loadPackage);
    connect(cb_save, &QPushButton::clicked, this, &w_sjdr_copy::save);
    connect(cb_upyear, &QPushButton::clicked, this, &w_sjdr_copy::changeYear);
    // clicked is not sent by setChecked, so building the window neither sets is_pc_kind nor calls
    // enableCheck; onOpen sets the first value. A new match kind makes an earlier check out of
    // date, hence the check is offered again.
    connect(rb_xs, &QRadioButton::clicked, this, [this]() {
        is_pc_kind = QStringLiteral("xs");
        enableCheck();
    });
    connect(rb_xd, &QRadioButton::clicked, this, [this]() {
        is_pc_kind = QStringLiteral("xd");
        enableCheck();
    });
    connect(cb_help, &QPushButton::clicked, this, &w_sjdr_copy::help);
    wireEditTools(cb_3, ddlb_pccol, sle_ss, cb_pcsc, cb_2);
}

w_sjdr_copy::~w_sjdr_copy() = default;

vemb::EditArea w_sjdr_copy::editArea() const {
    // The lists go in by position and have the same pointer type, so a swapped pair would still
    // compile and send rows to the wrong list in both load and save.
    return vemb::EditArea{{dw_1, dw_2, dw_3, dw_4, dw_5, dw_unit, dw_unitexpert}};
}

vemb::ImportButtons w_sjdr_copy::buttons() const {
    // The values follow the field order of ImportButtons; six buttons stand in a row there, so a
    // mix-up is not caught by the compiler. The const_cast is needed because the method is const
    // while the struct holds a plain QWidget pointer.
    return {const_cast<w_sjdr_copy *>(this), dw_1, cb_1, cb_pc, cb_del, cb_save, cb_tmfg, cb_upyear,
            st_sfcf, st_cc, st_3};
}

vemb::ImportFlows w_sjdr_copy::flows() const {
    // The first title is failureTitle, the second noticeTitle; both are strings, so their order
    // matters.
    return {buttons(),  editArea(), sle_2, st_del1, st_del2, st_ss, sle_4, QStringLiteral("系统提示信息"),
            QStringLiteral("提示信息"), rt::Buttons::OKCancel};
}

void w_sjdr_copy::onOpen() {
    // The search columns of d_vemb_sort1.
    offerSearchColumns(*dw_sort);
    if (rb_xd->isChecked())
        is_pc_kind = QStringLiteral("xd");
}

void w_sjdr_copy::syncState() {
    sle_1->setText(m_engine.path());
    st_currpath->setText(m_engine.folder());
    st_drwjjb->setText(m_engine.flag());
    st_wcdw->setText(m_engine.st_wcdw());
    st_jgdm->setText(m_engine.st_jgdm());
    // The name is shown only when a target is set and the package comes from an institution. With
    // a target but another source, the field still reads "none".
    st_jgmc->setText(m_engine.target() && m_engine.source() == vemb::ReportSource::Institution ? m_engine.st_jgmc() : QStringLiteral("none"));
}

void w_sjdr_copy::choosePackage() {
    QString path, name;
    rt::GetFileOpenName(QStringLiteral("导入文件选择:"), path, name, QStringLiteral("ARJ"),
                        QStringLiteral("files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ"), this);
    // The dialog's own result is not looked at here: path and name go to the engine as they are,
    // and the Choice it returns decides what the flow does. The callback holds both by reference,
    // so it must run before this method returns.
    flows().choose(
        cb_dr, m_engine, [&] { return m_engine.choose(path, name, gs_usertype); }, [this] { syncState(); });
}

void w_sjdr_copy::loadPackage() {
    const bool loaded = flows().load(
        cb_dr, st_dr,
        [this](ImportEngine::LoadHooks hooks) {
            // The other hooks stay as the flow set them; only the question for the target unit is
            // added. Taking it from the member lets a replaced chooseTarget take effect.
            hooks.chooseTarget = chooseTarget;
            return m_engine.load(editArea(), sqlca, gs_usertype, hooks);
        },
        [this] { syncState(); });
    // A failed load leaves m_saved as it was, so rows already stored are not opened to a second
    // save.
    if (loaded)
        m_saved = false;
}

// A plain save replaces no stored achievement; the overwrite button reaches saveEditArea with its
// own list through ImportWindow::overwrite.
void w_sjdr_copy::save() { saveEditArea({}); }

bool w_sjdr_copy::saveEditArea(std::vector<vemb::StoredAchievement> overwrite) {
    if (m_saved)
        return false;   // the rows in dw_1 are stored already
    // This is again filled by position. The list of namesakes is moved in and must not be used
    // after this line.
    const vemb::SaveInput in{m_engine.source(), gs_usertype,     m_engine.st_wcdw(),
                             m_engine.st_jgdm(), m_engine.zlqk_exist, std::move(overwrite)};
    // m_saved is passed by reference and set by the flow after a good save, so it is not set here.
    // After a failed save the focus stays where it was.
    if (!flows().save(st_save, sle_3, sqlca, in, QString(), m_saved))
        return false;
    dw_1->setFocus();
    dw_1->SetColumn(QStringLiteral("item_sjdr"));
    return true;
}

void w_sjdr_copy::help() { vemb::showWindowHelp(QStringLiteral("w_sjdr_copy"), this); }

// Changes the year of the current row. The row, the new year and the user's consent are settled
// first; changeLoadedYear is the only step that touches the data, so leaving earlier changes
// nothing.
void w_sjdr_copy::changeYear() {
    if (m_saved)
        return;
    const long row = dw_1->GetRow();
    if (row <= 0) {
        rt::MessageBox(QStringLiteral("系统提示信息"), QStringLiteral("请选中要更改年份的成果"), rt::Icon::Information);
        return;
    }
    // An unset askYear counts as a cancelled dialog instead of throwing on the call.
    const std::optional<QString> year = askYear ? askYear() : std::nullopt;
    if (!year)
        return;   // cancelled
    const QString name = dw_1->GetItemString(row, QStringLiteral("item_3"));
    const QString item4 = dw_1->GetItemString(row, QStringLiteral("item_4"));
    // The first four characters of item_4 are its year. With item_4 "20150300", the answer "2015"
    // ends here without a question, while "2016" goes on to the confirmation.
    if (*year == item4.left(4))
        return;
    // Button 2, Cancel, is preset, so pressing Enter at once keeps the old year; only OK (1) goes
    // on.
    if (rt::MessageBox(QStringLiteral("系统提示信息"),
                       QStringLiteral("是否将成果'") + name + QStringLiteral("'的年份更改为") + *year,
                       rt::Icon::Question, rt::Buttons::OKCancel, 2) != 1)
        return;
    QString why;
    // On failure the reason comes back in why and is shown after the fixed text; the closing
    // notice is then skipped.
    if (!vemb::changeLoadedYear(editArea(), row, *year, &why)) {
        rt::MessageBox(QStringLiteral("系统提示信息"), QStringLiteral("年份没有更改：") + why, rt::Icon::Exclamation);
        return;
    }
    rt::MessageBox(QStringLiteral("系统提示信息"), QStringLiteral("数据年份更改完毕!"), rt::Icon::Information);
    // Row 0 takes the highlight off all rows. The current row does not move, so a further year
    // change would start from the same row.
    dw_1->SelectRow(0, false);
}
