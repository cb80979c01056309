#pragma once
// What both export windows (the achievement export and the award export)
// do the same way on their controls: the throttled progress line, a list's
// retrieval shown on a status label, the sort choice with its two direction
// buttons, the year choice, and the export button's sequence around a run
// (the status shown while it runs, the engine's question asked and its
// outcome told, the focus on a refused path, the "w_delay" notice after a
// finished run).  The windows keep their own controls, texts and message
// boxes.

#include "export/exportrun.h"
#include "export/reexport.h"
#include "runtime/messagebox.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QObject;
class QRadioButton;
class QWidget;

namespace rt {
class DataStore;
class DataWindow;
struct DataWindowDef;
class Transaction;
}

namespace vemb {

// The engines ask nothing and show nothing; the windows do, through
// rt::MessageBox.  askQuestion: true for OK.  tellOutcome: the outcome's
// message in its box, unless the run is done or there is nothing to say.
bool askQuestion(const rt::MessageBoxCall &question);
void tellOutcome(bool done, const QString &title, const QString &message, rt::Icon icon);

// A run as the windows make it: run(false); when its outcome is the
// engine's question, the question asked and, on OK, run(true) (on Cancel
// the outcome is Cancelled); then the outcome told.
template <typename Outcome, typename Run>
Outcome askAndTell(Run run) {
    Outcome o = run(false);
    if constexpr (requires(Outcome &x) { x.question; }) {
        if (o.kind == Outcome::Kind::Question) {
            if (!askQuestion(o.question)) {
                o.kind = Outcome::Kind::Cancelled;
                o.question = {};
                return o;
            }
            o = run(true);
        }
    }
    tellOutcome(o.kind == Outcome::Kind::Done, o.title, o.message, o.icon);
    return o;
}

// The achievement export's runs as w_sjdc makes them (runExport and
// runReexport through askAndTell).
ExportOutcome exportAsking(rt::Transaction &tr, const QString &path, const std::vector<ExportListRow> &rows,
                           const ExportOptions &options = {});
ReexportOutcome reexportAsking(rt::Transaction &tr, bool batchListOpen, const QString &path,
                               const std::vector<LedgerRow> &rows, const ReexportOptions &options = {});

// The export windows' own control look: bold 宋体 9 radio buttons in
// a colour (none: the default), red-titled group boxes laid behind what
// they frame, and grey tab pages.
QRadioButton *exportRadio(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h,
                          const char *colour, bool bold = true);
QGroupBox *exportGroup(QWidget *parent, const QString &name, const QString &title, int x, int y, int w, int h);
QWidget *exportPage(const QString &name);

// Writes progress texts on labels, painting at most every 50 ms unless
// forced, so that a long run stays fast and the line still moves.
class ProgressPainter {
public:
    void show(QLabel *label, const QString &text, bool force = false);

private:
    qint64 m_lastPaint = 0;
};

// Shows a list's retrievals on a label: at the start the label appears with
// startText (painted at once) and hold(true) is called; after each row the
// label reads rowPrefix and the row count; at the end, a failed retrieval
// included, the label is cleared and hidden and hold(false) is called.
void showRetrieval(rt::DataWindow &list, QLabel *label, ProgressPainter &painter, const QString &startText,
                   const QString &rowPrefix, std::function<void(bool busy)> hold = {});

// The first page's list of unexported rows: all of them or one year's,
// its retrievals shown on the progress label (hold, when given, is called
// with true while a retrieval runs and false after it), the count line.
class ExportList {
public:
    ExportList(rt::DataWindow *list, const rt::DataWindowDef &all, const rt::DataWindowDef &byYear,
               QLabel *progress, QLineEdit *countLine, ProgressPainter &painter,
               std::function<void(bool busy)> hold = {});

    // Retrieves every row (year null) or the year's; the rows, or -1 with
    // the list's lastError saying why.
    long retrieve(rt::Transaction &tr, const QString &year);
    // The rows retrieved last time again (all or the same year).
    long again(rt::Transaction &tr) { return retrieve(tr, m_byYear ? m_year : QString()); }
    // After a fill: every row ticked and the count line for the rows
    // (with the classified count when given).
    void showFilled(std::optional<long> classified = std::nullopt);
    // The count line after an export, or on coming back to the page.
    void showCountAfterExport();

private:
    rt::DataWindow *m_list;
    const rt::DataWindowDef &m_all;
    const rt::DataWindowDef &m_yearDef;
    QLabel *m_progress;
    QLineEdit *m_count;
    ProgressPainter &m_painter;
    std::function<void(bool)> m_hold;
    bool m_byYear = false;
    QString m_year;
};

// Fills the sort choice from the sort source: its items, column 1's shown.
void fillSortChoice(QComboBox *box, const rt::DataStore &sortSource);
// Wires the sort choice: choosing a direction sets sequence ("a" or "d"),
// and either choice sorts by the shown item with the current sequence.
void wireSortChoice(QComboBox *box, QRadioButton *ascending, QRadioButton *descending, QObject *context,
                    QString &sequence, std::function<void(const QString &item, const QString &sequence)> sort);

// Fills the year choice with the years (none on a failed read), none shown.
void fillYearChoice(QComboBox *box, const std::optional<QStringList> &years);
// Shows the year choice's controls while the "按年份" button is checked.
void showYearChoice(const QRadioButton *byYear, std::initializer_list<QWidget *> controls);

// The path field ends with "/" once a run has taken it.
void endWithSlash(QLineEdit *path);

// Runs run with the status label showing (its text restingText, which it
// has again afterwards, the label hidden).
void runShowing(QLabel *status, const QString &restingText, const std::function<void()> &run);

// After a run: the focus goes to the path field when the path was refused;
// a finished run opens "w_delay" over the window.
void reportRun(QWidget *window, QLineEdit *path, bool pathRefused, bool done);

} // namespace vemb
