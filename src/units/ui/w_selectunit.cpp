#include "units/ui/w_selectunit.h"

#include "datawindows/definitions.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/transaction.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/layoutunits.h"
#include "units/ui/controls.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

using namespace vemb::unitforms;

namespace {

enum Role { Code = Qt::UserRole, Level, Populated };

// The tree's pictures: the root, the two levels, and the selected item.
QIcon picture(int index) {
    QStyle *s = QApplication::style();
    switch (index) {
    case 1:
        return s->standardIcon(QStyle::SP_DriveNetIcon);
    case 2:
        return s->standardIcon(QStyle::SP_DirClosedIcon);
    case 3:
        return s->standardIcon(QStyle::SP_FileIcon);
    default:
        return s->standardIcon(QStyle::SP_DirOpenIcon);
    }
}

QIcon itemIcon(int picture_, int selected) {
    QIcon icon = picture(picture_);
    const QIcon sel = picture(selected);
    for (const QSize &size : sel.availableSizes())
        icon.addPixmap(sel.pixmap(size), QIcon::Selected);
    return icon;
}

} // namespace

w_selectunit::w_selectunit(const vemb::str_multifl &parm, QWidget *parent, rt::WindowParm stringParm)
    : rt::ResponseWindow(parent, std::move(stringParm)), lstr_multifl(parm) {
    setObjectName(QStringLiteral("w_selectunit"));
    setWindowTitle(QStringLiteral("请选择"));
    setFixedSize(rt::unitsSize(2200, 2000));

    st_1 = label(this, QStringLiteral("st_1"), QStringLiteral("单位名称："), 40, 60, 400, 80);
    sle_1 = edit(this, QStringLiteral("sle_1"), 420, 44, 900, 96);
    cb_3 = button(this, QStringLiteral("cb_3"), QStringLiteral("快速查询"), 1360, 40, 380, 104);
    cb_4 = button(this, QStringLiteral("cb_4"), QStringLiteral("按条目查"), 1770, 40, 380, 104);

    tv_1 = new QTreeWidget(this);
    tv_1->setObjectName(QStringLiteral("tv_1"));
    tv_1->setGeometry(rt::unitsRect(40, 180, 2110, 1560));
    tv_1->setHeaderHidden(true);
    tv_1->setRootIsDecorated(true);
    tv_1->setSortingEnabled(false);

    dw_1 = new rt::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->SetDataObject(dw::definitionRef(u"d_unit"));
    dw_1->setGeometry(rt::unitsRect(40, 180, 2110, 1560));
    dw_1->hide();

    cb_1 = button(this, QStringLiteral("cb_1"), QStringLiteral("确定"), 560, 1800, 400, 108);
    cb_2 = button(this, QStringLiteral("cb_2"), QStringLiteral("放弃"), 1220, 1800, 400, 108);

    setTabOrder(cb_3, sle_1);
    setTabOrder(sle_1, cb_4);
    setTabOrder(cb_4, dw_1);
    setTabOrder(dw_1, tv_1);
    setTabOrder(tv_1, cb_1);
    setTabOrder(cb_1, cb_2);

    connect(tv_1, &QTreeWidget::itemExpanded, this, &w_selectunit::itemPopulate);
    connect(tv_1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) { selectionChanged(current); });
    connect(dw_1, &rt::DataWindow::clicked, this, [this](long row, int) {
        if (row > 0)
            l_ret = dw_1->GetItemString(row, QStringLiteral("unitcode"));
    });
    connect(cb_3, &QPushButton::clicked, this, &w_selectunit::search);
    connect(cb_4, &QPushButton::clicked, this, &w_selectunit::backToTree);
    connect(cb_1, &QPushButton::clicked, this, &w_selectunit::ok);
    connect(cb_2, &QPushButton::clicked, this, &w_selectunit::cancel);
}

w_selectunit::~w_selectunit() = default;

QString w_selectunit::select(const vemb::str_multifl &parm, QWidget *parent) {
    w_selectunit w(parm, parent);
    w.exec();
    return w.returnValue().value_or(QString());
}

void w_selectunit::onOpen() {
    setWindowTitle(windowTitle() + lstr_multifl.fl_label + QStringLiteral(":"));
    fl_label = lstr_multifl.fl_label;
    ids_data = std::make_unique<vemb::InstitutionLists>(lstr_multifl, sqlca);
    ue_populate();
    tv_1->show();
    dw_1->hide();
}

void w_selectunit::onExit() { cancel(); }

void w_selectunit::ue_populate() {
    rt::HourglassGuard hourglass;
    auto *root = new QTreeWidgetItem(QStringList{fl_label});
    root->setIcon(0, itemIcon(1, 1));
    root->setData(0, Level, 1);
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    tv_1->addTopLevelItem(root);
    root->setExpanded(true);   // reads the second level
    tv_1->setCurrentItem(root);
}

void w_selectunit::itemPopulate(QTreeWidgetItem *item) {
    // An item's children are read once, on its first expansion.
    if (!item || item->data(0, Populated).toBool())
        return;
    item->setData(0, Populated, true);
    const int level = item->data(0, Level).toInt();
    if (of_add_tv_items(item, level + 1) <= 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

int w_selectunit::of_add_tv_items(QTreeWidgetItem *parent, int level) {
    if (!ids_data || level < 2 || level > 3)
        return -1;
    const auto items = ids_data->children(level - 1, parent->data(0, Code).toString());
    if (!items)
        return -1;
    for (const vemb::InstitutionItem &it : *items) {
        auto *child = new QTreeWidgetItem(QStringList{it.text});
        child->setData(0, Code, it.code);
        child->setData(0, Level, level);
        child->setIcon(0, itemIcon(level, 4));
        child->setChildIndicatorPolicy(it.expandable ? QTreeWidgetItem::ShowIndicator
                                                     : QTreeWidgetItem::DontShowIndicator);
        parent->addChild(child);
    }
    return static_cast<int>(items->size());
}

void w_selectunit::selectionChanged(QTreeWidgetItem *current) {
    if (!current)
        return;
    const int level = current->data(0, Level).toInt();
    if (level == 2 || level == 3)
        l_ret = current->data(0, Code).toString();
}

void w_selectunit::search() {
    const std::optional<QString> pattern = vemb::searchPattern(sle_1->text());
    if (!pattern)
        return;
    tv_1->hide();
    dw_1->show();
    dw_1->SetTransObject(sqlca);
    rt::HourglassGuard hourglass;
    dw_1->Retrieve(*pattern);
}

void w_selectunit::backToTree() {
    tv_1->show();
    dw_1->hide();
}

void w_selectunit::ok() {
    if (l_ret == fl_label) {
        rt::MessageBox(QStringLiteral("错误"), QStringLiteral("不能选择单位名！"));
        return;
    }
    closeWithReturn(l_ret);
}

void w_selectunit::cancel() { closeWithReturn(QString()); }

int w_selectunit::wf_shift_highlight(long clickedRow, rt::DataWindow &dw, long lastClickedRow) {
    dw.setUpdatesEnabled(false);
    dw.SelectRow(0, false);
    if (lastClickedRow > 0 && clickedRow > 0) {
        const long step = lastClickedRow > clickedRow ? -1 : 1;
        for (long r = lastClickedRow;; r += step) {
            dw.SelectRow(r, true);
            if (r == clickedRow)
                break;
        }
    }
    dw.setUpdatesEnabled(true);
    return 1;
}
