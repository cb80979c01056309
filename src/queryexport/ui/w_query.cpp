/*
 * Lists the records of table vemb with a check box on each row, narrows the list by a substring
 * condition, and offers the ticked visible rows to the export window. The table widget holds the
 * whole selection state: a tick is a check state, the condition is row hiding, and keys are read
 * back from cell text. The constructor publishes the window through setOpenQuerySelection, onOpen
 * fills the list, and the destructor puts the earlier selection back.
 */
#include "queryexport/ui/w_query.h"

#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/windows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Pairs a column of table vemb with its heading. Entry i of kColumns lands in table column i + 1,
// because column 0 holds the tick. rowOf and chosenKeys read cells 1 and 2 as the key, so item_4
// and item_dqdm must stay the first two entries.
struct Shown {
    const char *column;
    const char *title;
};
// The columns the list shows, after the tick; the key comes first.
const Shown kColumns[] = {
    {"item_4", "登记号"}, {"item_dqdm", "单位代码"}, {"item_3", "成果名称"}, {"item_9", "第一完成单位"}, {"item_1", "密级"},
};
constexpr int kTick = 0;

} // namespace

w_query::w_query(QWidget *parent, rt::WindowParm parm)
    : rt::ResponseWindow(parent, std::move(parm)), m_previous(vemb::openQuerySelection()) {
    setObjectName(QStringLiteral("w_query"));
    setWindowTitle(QStringLiteral("数据查询"));
    resize(900, 560);
    st_1 = new QLabel(QStringLiteral("“数据查询”属于应用程序的其他程序库，其完整功能不属于本系统；"
                                     "这里列出本地数据库中的成果，供勾选后按查询条件导出。"),
                      this);
    st_1->setObjectName(QStringLiteral("st_1"));
    st_1->setWordWrap(true);
    dw_1 = new QTableWidget(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->setColumnCount(1 + static_cast<int>(std::size(kColumns)));
    QStringList heads{QStringLiteral("选择")};
    for (const Shown &c : kColumns)
        heads << QString::fromUtf8(c.title);
    dw_1->setHorizontalHeaderLabels(heads);
    dw_1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dw_1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dw_1->horizontalHeader()->setStretchLastSection(true);
    dw_1->verticalHeader()->hide();

    ddlb_1 = new QComboBox(this);
    ddlb_1->setObjectName(QStringLiteral("ddlb_1"));
    // The column name travels as item data; applyCondition matches on it, not on the visible
    // title.
    for (const Shown &c : kColumns)
        ddlb_1->addItem(QString::fromUtf8(c.title), QString::fromLatin1(c.column));
    ddlb_1->setCurrentIndex(2);
    sle_1 = new QLineEdit(this);
    sle_1->setObjectName(QStringLiteral("sle_1"));
    cb_filter = new QPushButton(QStringLiteral("按条件显示"), this);
    cb_filter->setObjectName(QStringLiteral("cb_filter"));
    cb_all = new QPushButton(QStringLiteral("全部显示"), this);
    cb_all->setObjectName(QStringLiteral("cb_all"));
    mle_1 = new QPlainTextEdit(this);
    mle_1->setObjectName(QStringLiteral("mle_1"));
    mle_1->setReadOnly(true);
    mle_1->setMaximumHeight(48);
    cb_export = new QPushButton(QStringLiteral("按查询条件导出"), this);
    cb_export->setObjectName(QStringLiteral("cb_export"));
    cb_close = new QPushButton(QStringLiteral("退出"), this);
    cb_close->setObjectName(QStringLiteral("cb_close"));

    auto *cond = new QHBoxLayout;
    cond->addWidget(new QLabel(QStringLiteral("条件："), this));
    cond->addWidget(ddlb_1);
    cond->addWidget(new QLabel(QStringLiteral("包含"), this));
    cond->addWidget(sle_1, 1);
    cond->addWidget(cb_filter);
    cond->addWidget(cb_all);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(mle_1, 1);
    buttons->addWidget(cb_export);
    buttons->addWidget(cb_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(st_1);
    layout->addLayout(cond);
    layout->addWidget(dw_1, 1);
    layout->addLayout(buttons);

    connect(cb_filter, &QPushButton::clicked, this,
            [this] { applyCondition(ddlb_1->currentData().toString(), sle_1->text()); });
    connect(cb_all, &QPushButton::clicked, this, [this] {
        sle_1->clear();
        applyCondition(QString(), QString());
    });
    connect(cb_export, &QPushButton::clicked, this, [this] { rt::Open(QStringLiteral("w_query_sjdc"), this); });
    connect(cb_close, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
    // Comes last because the selection methods read dw_1, which must exist before others can reach
    // this window.
    vemb::setOpenQuerySelection(this);
}

// Restoring the pointer saved at construction is right only when such windows are destroyed in the
// reverse order of their opening.
w_query::~w_query() { vemb::setOpenQuerySelection(m_previous); }

void w_query::onOpen() { retrieve(); }

// Rebuilds the list from the database, which drops all ticks. On a failed read the rows delivered
// so far stay in the list, and the user sees the error text.
bool w_query::retrieve() {
    dw_1->setRowCount(0);
    QStringList cols;
    for (const Shown &c : kColumns)
        cols << QString::fromLatin1(c.column);
    int row = 0;
    // This order is also the export order, since chosenKeys walks the rows from top to bottom.
    const bool ok = sqlca.select(QStringLiteral("SELECT %1 FROM vemb ORDER BY item_dqdm, item_4").arg(cols.join(u", ")),
                                 {}, [&](const QSqlRecord &r) {
                                     dw_1->insertRow(row);
                                     auto *tick = new QTableWidgetItem;
                                     // The check box works although the table has no edit
                                     // triggers, because toggling it depends on these flags only.
                                     tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                                     tick->setCheckState(Qt::Unchecked);
                                     dw_1->setItem(row, kTick, tick);
                                     for (int i = 0; i < r.count(); ++i)
                                         dw_1->setItem(row, i + 1,
                                                       new QTableWidgetItem(r.value(i).isNull() ? QString()
                                                                                                : r.value(i).toString()));
                                     ++row;
                                     return true;
                                 });
    if (!ok)
        rt::MessageBox(QStringLiteral("系统提示信息"), QStringLiteral("成果不能读取：") + sqlca.SQLErrText,
                       rt::Icon::Exclamation);
    dw_1->resizeColumnsToContents();
    return ok;
}

// Hides the rows whose cell lacks the text, matching letter case. An unknown column or an empty
// text shows every row. For item_3, entry 2 of kColumns, at becomes 3. Ticks are untouched, so a
// ticked row that gets hidden leaves the export and returns to it once shown again.
void w_query::applyCondition(const QString &column, const QString &text) {
    int at = -1;
    for (size_t i = 0; i < std::size(kColumns); ++i)
        if (column == QLatin1String(kColumns[i].column))
            at = static_cast<int>(i) + 1;
    const bool all = at < 0 || text.isEmpty();
    mle_1->setPlainText(all ? QString()
                            : QStringLiteral("%1 包含 “%2”").arg(dw_1->horizontalHeaderItem(at)->text(), text));
    // Testing all first matters: at may be -1 then, and item(r, -1) would give a null pointer.
    for (int r = 0; r < dw_1->rowCount(); ++r)
        dw_1->setRowHidden(r, !all && !dw_1->item(r, at)->text().contains(text));
}

// A row outside the list has no item, so the call does nothing.
void w_query::setTicked(int row, bool ticked) {
    if (auto *it = dw_1->item(row, kTick))
        it->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

bool w_query::isTicked(int row) const {
    const auto *it = dw_1->item(row, kTick);
    return it && it->checkState() == Qt::Checked;
}

int w_query::rowCount() const { return dw_1->rowCount(); }

// Both key parts must match exactly; -1 means that no row, hidden ones included, has this key.
int w_query::rowOf(const QString &item4, const QString &dqdm) const {
    for (int r = 0; r < dw_1->rowCount(); ++r)
        if (dw_1->item(r, 1)->text() == item4 && dw_1->item(r, 2)->text() == dqdm)
            return r;
    return -1;
}

bool w_query::anyShownRowTicked() const {
    for (int r = 0; r < dw_1->rowCount(); ++r)
        if (!dw_1->isRowHidden(r) && isTicked(r))
            return true;
    return false;
}

// Uses the same test as anyShownRowTicked, so the result is empty exactly when that returns false.
// With rows 0 and 2 ticked and row 2 hidden, only the key of row 0 is returned.
std::vector<vemb::AchievementKey> w_query::chosenKeys() const {
    std::vector<vemb::AchievementKey> out;
    for (int r = 0; r < dw_1->rowCount(); ++r)
        if (!dw_1->isRowHidden(r) && isTicked(r))
            out.push_back({dw_1->item(r, 1)->text(), dw_1->item(r, 2)->text()});
    return out;
}
