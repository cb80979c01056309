/*
 * Holds the pieces the export pages are put together from: asking and telling around a run,
 * building controls, showing retrieval progress, and filling the year and sort choices. The runs
 * return outcomes without dialogs, and the wrappers here supply the confirmation and the message
 * boxes. Several helpers install callbacks that keep references to the caller's painter or sort
 * sequence, so these must live as long as the callbacks can fire.
 */
#include "export/ui/exportpage.h"

#include "export/exportlist.h"
#include "export/exportrun.h"
#include "export/reexport.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/windows.h"

#include "runtime/ui/layoutunits.h"

#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace vemb {

// The answer is the number of the button pressed, so 1 is OK in an OK and Cancel box.
bool askQuestion(const rt::MessageBoxCall &q) {
    return rt::MessageBox(q.title, q.text, q.icon, q.buttons, q.defaultButton) == 1;
}

void tellOutcome(bool done, const QString &title, const QString &message, rt::Icon icon) {
    // An outcome without a message stays silent, so a run can end undone without a box.
    if (!done && !message.isEmpty())
        rt::MessageBox(title, message, icon);
}

ExportOutcome exportAsking(rt::Transaction &tr, const QString &path, const std::vector<ExportListRow> &rows,
                           const ExportOptions &options) {
    // The caller's options are copied for each run and the confirmation is overwritten, so a value
    // preset by the caller has no effect and the original stays unchanged.
    return askAndTell<ExportOutcome>([&](bool confirmed) {
        ExportOptions o = options;
        o.classifiedConfirmed = confirmed;
        return runExport(tr, path, rows, o);
    });
}

ReexportOutcome reexportAsking(rt::Transaction &tr, bool batchListOpen, const QString &path,
                               const std::vector<LedgerRow> &rows, const ReexportOptions &options) {
    // Each call goes through runReexport in full, so the refusals and the look at the stored
    // records are made again after the question is answered.
    return askAndTell<ReexportOutcome>([&](bool confirmed) {
        ReexportOptions o = options;
        o.classifiedConfirmed = confirmed;
        return runReexport(tr, batchListOpen, path, rows, o);
    });
}

QRadioButton *exportRadio(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
                          const char *colour, bool bold) {
    auto *b = new QRadioButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(rt::unitsRect(x, y, w, h));
    QFont f(QStringLiteral("宋体"), 9);
    f.setBold(bold);
    b->setFont(f);
    // A null colour leaves the colour of the surrounding style.
    if (colour)
        b->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(colour)));
    return b;
}

QGroupBox *exportGroup(QWidget *parent, const QString &name, const QString &title, int x, int y, int w, int h) {
    auto *g = new QGroupBox(title, parent);
    g->setObjectName(name);
    g->setGeometry(rt::unitsRect(x, y, w, h));
    QFont f(QStringLiteral("宋体"), 9);
    f.setBold(true);
    g->setFont(f);
    g->setStyleSheet(QStringLiteral("QGroupBox { color: red; }"));
    // The controls inside the frame may be siblings of the group box instead of its children;
    // sending it to the back keeps it from covering them.
    g->lower();
    return g;
}

QWidget *exportPage(const QString &name) {
    // Created without a parent, so the caller must place it in a window or delete it.
    auto *p = new QWidget;
    p->setObjectName(name);
    p->setAutoFillBackground(true);
    rt::ui::background(p, QColor(192, 192, 192));
    return p;
}

void ProgressPainter::show(QLabel *label, const QString &text, bool force) {
    label->setText(text);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The text is set on each call, but an immediate repaint happens at most every 50 ms unless
    // forced, so that painting does not slow down a long retrieval. After a paint at 1000, a call
    // at 1030 sets the text and one at 1050 paints again.
    if (force || now - m_lastPaint >= 50) {
        m_lastPaint = now;
        rt::ui::paintNow(label);
    }
}

void showRetrieval(rt::DataWindow &list, QLabel *label, ProgressPainter &painter, const QString &startText,
                   const QString &rowPrefix, std::function<void(bool busy)> hold) {
    // The painter is captured by reference and must outlive the list's callbacks, while the texts
    // and hold are copied. The first paint is forced, because the last one may be less than 50 ms
    // old.
    list.setRetrieveStart([label, &painter, startText, hold] {
        if (hold)
            hold(true);
        label->show();
        painter.show(label, startText, true);
        return 0;
    });
    list.setRetrieveRow([label, &painter, rowPrefix](long row) {
        painter.show(label, rowPrefix + QString::number(row));
        return 0;
    });
    // Releases the hold taken at the start and hides the label again; hold may be empty, so both
    // ends test it.
    list.setRetrieveEnd([label, hold](long) {
        if (hold)
            hold(false);
        label->clear();
        label->hide();
    });
}

ExportList::ExportList(rt::DataWindow *list, const rt::DataWindowDef &all, const rt::DataWindowDef &byYear,
                       QLabel *progress, QLineEdit *countLine, ProgressPainter &painter,
                       std::function<void(bool busy)> hold)
    : m_list(list), m_all(all), m_yearDef(byYear), m_progress(progress), m_count(countLine), m_painter(painter),
      m_hold(std::move(hold)) {}

long ExportList::retrieve(rt::Transaction &tr, const QString &year) {
    // A null year means the whole list. An empty but non-null text still selects the list by year.
    m_byYear = !year.isNull();
    m_year = year;
    m_list->SetDataObject(m_byYear ? m_yearDef : m_all);
    m_list->SetTransObject(tr);
    // The progress callbacks have to be in place before Retrieve, which is what they report on.
    showRetrieval(*m_list, m_progress, m_painter, QStringLiteral("正在库中搜索未导出数据，请等候......"),
                  QStringLiteral("正在工作: "), m_hold);
    return m_byYear ? m_list->Retrieve(year) : m_list->Retrieve();
}

// Call this once the list is filled, because both the ticks and the count line are taken from the
// rows present then.
void ExportList::showFilled(std::optional<long> classified) {
    tickAll(*m_list);
    m_count->setText(countLineAfterFill(m_list->RowCount(), classified));
}

void ExportList::showCountAfterExport() { m_count->setText(countLineAfterExport(m_list->RowCount())); }

void fillSortChoice(QComboBox *box, const rt::DataStore &sortSource) {
    box->clear();
    box->addItems(sortItems(sortSource));
    // Selects the entry of the first column by building its text from the column's tag and name.
    // If no entry has that text, findText gives -1 and nothing is selected.
    if (sortSource.ColumnCount() >= 1)
        box->setCurrentIndex(box->findText(sortItem(sortSource.Describe(QStringLiteral("#1.tag")),
                                                    sortSource.Describe(QStringLiteral("#1.name")))));
}

void wireSortChoice(QComboBox *box, QRadioButton *ascending, QRadioButton *descending, QObject *context,
                    QString &sequence, std::function<void(const QString &item, const QString &sequence)> sort) {
    // clicked and activated follow the user's action, not setChecked or setCurrentIndex, so
    // filling the box does not start a sort. The sequence is shared by reference: the radio
    // buttons change it and the box reads the latest value. It must live as long as context, whose
    // end breaks the connections.
    QObject::connect(descending, &QRadioButton::clicked, context, [box, &sequence, sort] {
        sequence = QStringLiteral("d");
        sort(box->currentText(), sequence);
    });
    QObject::connect(ascending, &QRadioButton::clicked, context, [box, &sequence, sort] {
        sequence = QStringLiteral("a");
        sort(box->currentText(), sequence);
    });
    QObject::connect(box, &QComboBox::activated, context,
                     [box, &sequence, sort](int) { sort(box->currentText(), sequence); });
}

void fillYearChoice(QComboBox *box, const std::optional<QStringList> &years) {
    box->clear();
    if (years)
        box->addItems(*years);
    // Adding items to an empty box selects the first one, so the selection is cleared to make the
    // user choose a year. Without a list of years the box stays empty.
    box->setCurrentIndex(-1);
}

void showYearChoice(const QRadioButton *byYear, std::initializer_list<QWidget *> controls) {
    for (QWidget *w : controls)
        w->setVisible(byYear->isChecked());
}

void endWithSlash(QLineEdit *path) {
    // " /a " becomes "/a/". A field of blanks, or a path whose trimmed text already ends in a
    // slash, is left as typed.
    const QString p = path->text().trimmed();
    if (!p.isEmpty() && !p.endsWith(u'/'))
        path->setText(p + u'/');
}

// run works in the foreground and may change the label while it is visible; the resting text is
// put back afterwards for the next time.
void runShowing(QLabel *status, const QString &restingText, const std::function<void()> &run) {
    status->setText(restingText);
    status->show();
    run();
    status->hide();
    status->setText(restingText);
}

// An outcome that is neither done nor refused for its path changes nothing here; its message is
// the business of tellOutcome.
void reportRun(QWidget *window, QLineEdit *path, bool pathRefused, bool done) {
    if (pathRefused)
        path->setFocus();
    if (done)
        rt::Open(QStringLiteral("w_delay"), window);
}

} // namespace vemb
