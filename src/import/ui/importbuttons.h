#pragma once

#include "import/importsave.h"

#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace rt {
class DataWindow;
class Transaction;
}

namespace vemb {

// The controls of an import window (w_sjdr_copy, w_sjdr) whose states follow
// the duplicate check, the delete and the save. cb_upyear is there only in
// the current window.
struct ImportButtons {
    QWidget *window = nullptr;
    rt::DataWindow *dw_1 = nullptr;
    QPushButton *cb_1 = nullptr;
    QPushButton *cb_pc = nullptr;
    QPushButton *cb_del = nullptr;
    QPushButton *cb_save = nullptr;
    QPushButton *cb_tmfg = nullptr;
    QPushButton *cb_upyear = nullptr;
    QLabel *st_sfcf = nullptr;
    QLabel *st_cc = nullptr;
    QLabel *st_3 = nullptr;

    // The check may run again while rows are loaded and not yet stored.
    void enableCheck(bool saved) const;
    // No duplicate is left: the check is done and the save may run.
    void readyToSave() const;
    // readyToSave, and the user is told to save, under the window's title.
    void askToSave(const QString &title) const;
    // The rows are stored: no edit tool acts on them, a new package may be chosen.
    void saved() const;
    // After a delete in the edit area: the tools that need rows follow the row count.
    void afterDelete() const;

    // Makes a row of dw_1 current and marks it (highlighted, with the
    // focus), as the duplicate check leaves the row it stopped at.
    void markRow(long row) const;
    // A marked row follows the current row, so the mark always shows the
    // row the delete would take.
    void followMark(long row) const;

    // The duplicate check of the loaded rows: the first loaded row that is
    // stored already, or a loaded namesake, is shown (namesakes, showRow);
    // with none, the save may run. failureTitle heads the message of a
    // failed check, noticeTitle the request to save.
    void checkDuplicates(rt::Transaction &tr, const QString &failureTitle, const QString &noticeTitle,
                         const std::function<void(const QString &, const QString &)> &namesakes,
                         const std::function<void(long)> &showRow) const;
};

// The save of the edit area with its status text (st_save) and its progress
// line (sle_3) shown while it runs.
SaveOutcome saveShowingProgress(QWidget *window, QLabel *st_save, QLineEdit *sle_3, const EditArea &area,
                                rt::Transaction &tr, const SaveInput &in);

} // namespace vemb
