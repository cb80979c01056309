/*
 * Lists exported rows by year and batch on controls that belong to the host window. The page keeps
 * no copy of the choice: the year is the box's text, the batch list holds what is on offer, and
 * the hidden list with the batch field holds what was last picked. Before each retrieval the list
 * gets its definition, then sort, transaction and, for picked batches, the query text. The host
 * calls enter() first, since it fills the year box that the later actions read.
 */
#include "export/ui/ledgerpage.h"

#include "export/ledger.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/transaction.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/picture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace vemb {
namespace {
const QString kTitle = QStringLiteral("系统提示信息");
}

// The controls and the three definitions are kept as plain pointers, so they must be set and must
// outlive the page.
LedgerPage::LedgerPage(LedgerViews views, QComboBox *yearBox, QLineEdit *batchField, rt::PictureButton *pictureButton,
                       QListWidget *batchList, QListWidget *picked, QRadioButton *untickButton, rt::DataWindow *list,
                       QLineEdit *countLine, QObject *parent)
    : QObject(parent), m_views(std::move(views)), m_year(yearBox), m_batch(batchField), m_button(pictureButton),
      m_list(batchList), m_picked(picked), m_untick(untickButton), m_dw(list), m_count(countLine) {
    // The page's own controls run it: the picture button, the year box and
    // the untick button.
    connect(m_button, &QPushButton::clicked, this, [this] { pick(); });
    // activated comes from the user's choice only, so the index that enter() sets does not start a
    // second retrieval through yearChanged().
    connect(m_year, &QComboBox::activated, this, [this](int) { yearChanged(); });
    connect(m_untick, &QRadioButton::clicked, this, [this] { untick(); });
}

// isHidden() tells whether the list itself was hidden, whereas isVisible() would also be false
// while the tab page around it is not showing.
bool LedgerPage::pickerOpen() const { return !m_list->isHidden(); }

void LedgerPage::setCount() { m_count->setText(countLineLedger(m_dw->RowCount())); }

bool LedgerPage::retrieve(const QVariantList &args, rt::HourglassGuard &hourglass) {
    // Zero rows is a success; only a negative result is reported.
    if (m_dw->Retrieve(args) >= 0)
        return true;
    // The wait pointer ends before the box opens, so it does not stay on while the user has to
    // answer.
    hourglass.release();
    rt::MessageBox(kTitle, QStringLiteral("已导出成果不能调出：%1").arg(m_dw->lastError()), rt::Icon::StopSign);
    return false;
}

bool LedgerPage::refill(const QString &year, const QStringList &batches, rt::HourglassGuard &hourglass) {
    m_dw->SetDataObject(*m_views.layout);
    m_dw->SetSort(m_views.sort);
    m_dw->SetTransObject(sqlca);
    // The query depends on how many batches are bound: picks 9 and 10 ask for query(2), and the
    // arguments must be built from the same list. chosenBatches() returns at least one entry, so
    // the count is never 0 here.
    m_dw->SetSQLSelect(m_views.query(static_cast<int>(batches.size())));
    return retrieve(ledgerQueryArguments(year, batches), hourglass);
}

QStringList LedgerPage::chosenBatches() const {
    QStringList out;
    for (int i = 0; i < m_picked->count(); ++i)
        out << m_picked->item(i)->text();
    // With nothing picked, the field's text stands as the single batch, which is how the default
    // batch set by enter() or pick() reaches the query.
    if (out.isEmpty())
        out << m_batch->text();
    return out;
}

void LedgerPage::setPicture(bool open) {
    const QString file = open ? QStringLiteral("foldmark.bmp") : QStringLiteral("butxjt.bmp");
    const QPixmap pm = rt::loadAppPicture(file);
    // A picture that cannot be loaded is replaced by an arrow character; icon and text are each
    // cleared when the other is used.
    if (pm.isNull()) {
        m_button->setIcon(QIcon());
        m_button->setText(open ? QStringLiteral("▲") : QStringLiteral("▼"));
    } else {
        m_button->setText(QString());
        m_button->setIcon(QIcon(pm));
    }
}

void LedgerPage::enter() {
    rt::HourglassGuard hourglass;
    QString why;
    const std::optional<QStringList> years = ledgerYears(sqlca, m_views.table, &why);
    m_year->clear();
    if (!years) {
        m_dw->SetDataObject(*m_views.all);
        m_year->setEnabled(false);
        m_button->setEnabled(false);
        setCount();
        hourglass.release();
        rt::MessageBox(kTitle, QStringLiteral("导出台账不能调出：%1").arg(why), rt::Icon::StopSign);
        return;
    }
    m_year->addItems(*years);
    if (years->isEmpty()) {
        m_year->insertItem(0, QStringLiteral("所有"));
        m_year->setCurrentIndex(0);
        m_dw->SetDataObject(*m_views.all);
        m_dw->SetSort(m_views.sort);
        m_dw->SetTransObject(sqlca);
        retrieve({}, hourglass);
        // After the retrieval, whose end may enable the picker.
        m_year->setEnabled(false);
        m_button->setEnabled(false);
        setCount();
        return;
    }
    m_year->setEnabled(true);
    m_button->setEnabled(true);
    // The greatest year, and that year's greatest batch: a list that shows
    // rows whenever the ledger has them.
    const QString year = years->last();
    const QStringList batches = ledgerBatchesOfYear(sqlca, m_views.table, year, &why).value_or(QStringList());
    const QString batch = defaultBatch(batches);
    m_list->clear();
    m_list->addItems(batches);
    // The box must already hold the years, or findText() finds nothing and no year is shown.
    m_year->setCurrentIndex(m_year->findText(year));
    m_batch->setText(batch);
    m_dw->SetDataObject(*m_views.yearBatch);
    m_dw->SetSort(m_views.sort);
    m_dw->SetTransObject(sqlca);
    if (retrieve({year, batch}, hourglass))
        tickAllLedger(*m_dw);
    setCount();
}

// The list is refilled on opening as well as on closing, each time from the items selected at that
// moment.
void LedgerPage::pick() {
    if (pickerOpen()) {
        setPicture(false);
        m_list->hide();
    } else {
        setPicture(true);
        m_list->show();
        m_list->raise();
    }
    rt::HourglassGuard hourglass;
    // Both are rebuilt from the selection in list order. Selecting 9 and 10 gives the text "9;10"
    // and two hidden items; the query uses the items, so the joined text is never split again.
    m_batch->clear();
    m_picked->clear();
    QStringList chosen;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            chosen << m_list->item(i)->text();
    m_batch->setText(chosen.join(u';'));
    m_picked->addItems(chosen);
    // Nothing picked: the year's greatest batch as a number ("10", not "9").
    if (chosen.isEmpty())
        m_batch->setText(defaultBatch(
            ledgerBatchesOfYear(sqlca, m_views.table, m_year->currentText(), nullptr).value_or(QStringList())));
    if (refill(m_year->currentText(), chosenBatches(), hourglass))
        tickAllLedger(*m_dw);
    m_untick->setEnabled(true);
    setCount();
}

void LedgerPage::yearChanged() {
    rt::HourglassGuard hourglass;
    const std::optional<QStringList> batches =
        ledgerBatchesOfYear(sqlca, m_views.table, m_year->currentText(), nullptr);
    m_list->clear();
    if (batches)
        m_list->addItems(*batches);
    // The hidden list and the batch field are left alone, so the earlier picks are now looked up
    // in the new year.
    refill(m_year->currentText(), chosenBatches(), hourglass);
    setCount();
}

void LedgerPage::untick() { untickAllLedger(*m_dw); }

} // namespace vemb
