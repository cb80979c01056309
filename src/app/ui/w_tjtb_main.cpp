/*
 * Lays out the statistics form and its condition dialog and connects the few actions they have. On
 * the form, the add and delete buttons work directly on the rows of the grid, the locate button
 * opens the dialog by its window name, and the exit button closes the form. In the dialog,
 * choosing a condition rewrites the caption beside the input field. The rows live in the grid
 * widget alone.
 */
#include "app/ui/w_tjtb_main.h"

#include "runtime/ui/childsignals.h"
#include "runtime/ui/windows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Hands back the pointer with its own type, so a widget is created, named and stored in one
// expression. The name is read as Latin-1, so it has to stay plain ASCII like the member names.
template <typename T>
T *named(T *w, const char *name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

// Qt::Window makes this a separate window even with a parent, which still owns it.
w_tjtb_main::w_tjtb_main(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("w_tjtb_main"));
    setWindowTitle(QStringLiteral("Oskavi"));
    resize(900, 600);

    st_1 = named(new QLabel(QStringLiteral("请选择指标类别:"), this), "st_1");
    ddlb_zblb = named(new QComboBox(this), "ddlb_zblb");
    // Editable, so a text outside the three listed categories can be typed as well.
    ddlb_zblb->setEditable(true);
    ddlb_zblb->addItems({QStringLiteral("应用技术"), QStringLiteral("软科学"), QStringLiteral("基础理论")});

    gb_1 = named(new QGroupBox(QStringLiteral("请选择表单:"), this), "gb_1");
    // Sharing gb_1 as parent makes the radio buttons exclusive: checking one clears the others.
    // The group box must exist before the first call. The captions are UTF-8 literals, hence
    // fromUtf8.
    auto radio = [this](const char *name, const char *text) {
        return named(new QRadioButton(QString::fromUtf8(text), gb_1), name);
    };
    rb_cglb1 = radio("rb_cglb1", "成果概况");
    rb_cglb2 = radio("rb_cglb2", "第一完成单位概况");
    rb_cglb3 = radio("rb_cglb3", "成果评价情况");
    rb_1 = radio("rb_1", "成果应用情况");
    rb_4 = radio("rb_4", "知识产权情况");
    rb_5 = radio("rb_5", "科技投入产出");
    rb_2 = radio("rb_2", "合作完成单位列表");
    rb_3 = radio("rb_3", "成果完成人情况");
    rb_6 = radio("rb_6", "奖励情况");
    auto *forms = new QGridLayout(gb_1);
    QRadioButton *first[] = {rb_cglb1, rb_cglb2, rb_cglb3, rb_1};
    QRadioButton *second[] = {rb_4, rb_5, rb_2, rb_3, rb_6};
    // The bounds 4 and 5 are the lengths of the two arrays; a button added to an array needs its
    // loop bound raised too.
    for (int i = 0; i < 4; ++i)
        forms->addWidget(first[i], 0, i);
    for (int i = 0; i < 5; ++i)
        forms->addWidget(second[i], 1, i);

    // The grid shows no DataWindow object: only its rows.
    dw_sjcl = named(new QTableWidget(0, 1, this), "dw_sjcl");
    dw_sjcl->setFrameShape(QFrame::NoFrame);
    dw_sjcl->horizontalHeader()->hide();
    dw_sjcl->horizontalHeader()->setStretchLastSection(true);
    dw_sjcl->setSelectionBehavior(QAbstractItemView::SelectRows);
    dw_sjcl->setEditTriggers(QAbstractItemView::NoEditTriggers);

    gb_2 = named(new QGroupBox(this), "gb_2");
    auto button = [this](const char *name, const char *text) {
        return named(new QPushButton(QString::fromUtf8(text), gb_2), name);
    };
    cb_ini = button("cb_ini", "初始化");
    cb_add = button("cb_add", "新增");
    cb_del = button("cb_del", "删除");
    cb_save = button("cb_save", "存储");
    cb_locate = button("cb_locate", "定位");
    cb_4 = button("cb_4", "帮助");
    cb_exit = button("cb_exit", "退出");
    auto *column = new QVBoxLayout(gb_2);
    for (QPushButton *b : {cb_ini, cb_add, cb_del, cb_save, cb_locate, cb_4, cb_exit})
        column->addWidget(b);
    column->addStretch();

    auto *top = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    auto *category = new QVBoxLayout;
    category->addWidget(st_1);
    category->addWidget(ddlb_zblb);
    category->addStretch();
    head->addLayout(category);
    head->addWidget(gb_1, 1);
    top->addLayout(head);
    auto *body = new QHBoxLayout;
    body->addWidget(dw_sjcl, 1);
    body->addWidget(gb_2);
    top->addLayout(body, 1);

    // Each call puts its second widget right after its first, so the calls form a chain and their
    // order matters: delete, initialise, exit, help, locate, save, add, grid, category. This
    // differs from the order on screen.
    setTabOrder(cb_del, cb_ini);
    setTabOrder(cb_ini, cb_exit);
    setTabOrder(cb_exit, cb_4);
    setTabOrder(cb_4, cb_locate);
    setTabOrder(cb_locate, cb_save);
    setTabOrder(cb_save, cb_add);
    setTabOrder(cb_add, dw_sjcl);
    setTabOrder(dw_sjcl, ddlb_zblb);

    // Open step.
    ddlb_zblb->setCurrentIndex(0);
    rb_cglb1->setChecked(true);

    connect(cb_add, &QPushButton::clicked, this, &w_tjtb_main::addRow);
    connect(cb_del, &QPushButton::clicked, this, &w_tjtb_main::deleteRow);
    connect(cb_locate, &QPushButton::clicked, this,
            [this] { rt::OpenWithParm(QStringLiteral("w_condition"), QStringLiteral(""), this); });
    connect(cb_exit, &QPushButton::clicked, this, &QWidget::close);
}

w_tjtb_main::~w_tjtb_main() { rt::releaseChildSignals(this); }

int w_tjtb_main::addRow() {
    // The count before the insertion is the index of the new row: with 3 rows the new one gets
    // index 3 and the method returns 4.
    const int row = dw_sjcl->rowCount();
    dw_sjcl->insertRow(row);
    // Making the new row current means that a delete straight after an add removes that same row.
    dw_sjcl->setCurrentCell(row, 0);
    dw_sjcl->scrollTo(dw_sjcl->model()->index(row, 0));
    return row + 1;
}

void w_tjtb_main::deleteRow() {
    const int row = dw_sjcl->currentRow();
    // currentRow is -1 when no cell is current, as in an empty grid; then nothing is removed.
    if (row >= 0 && row < dw_sjcl->rowCount())
        dw_sjcl->removeRow(row);
}

w_condition::w_condition(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_condition"));
    setWindowTitle(QStringLiteral("条件选择"));

    st_1 = named(new QLabel(QStringLiteral("请选择定位（条件）对象:"), this), "st_1");
    rb_nf = named(new QRadioButton(QStringLiteral("年份"), this), "rb_nf");
    rb_ztfl = named(new QRadioButton(QStringLiteral("中图分类号"), this), "rb_ztfl");
    rb_yyhy = named(new QRadioButton(QStringLiteral("应用行业"), this), "rb_yyhy");
    rb_sbdw = named(new QRadioButton(QStringLiteral("申报单位"), this), "rb_sbdw");
    st_2 = named(new QLabel(QStringLiteral("年份:"), this), "st_2");
    sle_1 = named(new QLineEdit(this), "sle_1");

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(st_1);
    for (QRadioButton *rb : {rb_nf, rb_ztfl, rb_yyhy, rb_sbdw}) {
        layout->addWidget(rb);
        // clicked is emitted for the user's choice but not for setChecked, so the caption set
        // above has to match the button checked at the end. Choosing 申报单位 turns the caption into
        // "申报单位:".
        connect(rb, &QRadioButton::clicked, this, [this, rb] {
            if (rb->isChecked())
                st_2->setText(rb->text() + u':');
        });
    }
    auto *value = new QHBoxLayout;
    value->addWidget(st_2);
    value->addWidget(sle_1, 1);
    layout->addLayout(value);
    // Keeps the dialog at its size hint, so it adapts when a longer caption is set and cannot be
    // resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    rb_nf->setChecked(true);
}
