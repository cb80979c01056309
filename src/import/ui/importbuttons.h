#pragma once

#include "import/importengine.h"
#include "import/importsave.h"
#include "runtime/messagebox.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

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

// The edit tools both import windows run the same way on their loaded
// rows: the delete of the current row, the overwrite of stored namesakes,
// the search of the stored achievements and the removal of loaded rows
// stored already.  The titles and the overwrite question's buttons are the
// window's own.
struct ImportFlows {
    ImportButtons buttons;
    EditArea area;
    QLineEdit *sle_2 = nullptr;     // the edit area's row count
    QLabel *st_del1 = nullptr;      // shown while a row is deleted
    QLabel *st_del2 = nullptr;
    QLabel *st_ss = nullptr;        // shown while the search runs
    QLineEdit *sle_4 = nullptr;     // the current record's number
    QString failureTitle;           // heads the message of a failed step
    QString noticeTitle;            // heads questions and notices
    rt::Buttons overwriteButtons = rt::Buttons::OKCancel;

    // Deletes the current loaded row after the question, unless it is
    // reported already.
    void deleteCurrent() const;
    // The stored namesakes of the loaded rows that the save is to replace,
    // the user asked when there are any; nullopt when nothing is to be
    // saved (the search failed, or the user said no).
    std::optional<std::vector<StoredAchievement>> overwritePlan(rt::Transaction &tr) const;
    // The overwrite: the plan, then the save with it.  The buttons change
    // only with a save that succeeded: after a failed one the stored
    // namesakes are still there, and a plain save must not be offered as
    // if they were gone.
    void overwrite(rt::Transaction &tr, const std::function<void(std::vector<StoredAchievement>)> &save) const;
    // The package button after the file dialog: run (the choice) under the
    // hourglass, then synced(); cb_dr is on when the package is in memory
    // and off after a refused choice, which is told (the engine's notice)
    // under noticeTitle; a cancelled dialog changes nothing.
    void choose(QPushButton *cb_dr, const ImportEngine &engine, const std::function<ImportEngine::Choice()> &run,
                const std::function<void()> &synced) const;
    // The load button: run with the reading shown (cb_1 off, st_dr and the
    // hourglass from the moment the members are read), the load's question
    // asked and its notice told through the message box, then synced();
    // after a failed load cb_1 is on again, after a good one cb_dr is off
    // and the edit tools follow (loaded).  True when the rows are loaded.
    bool load(QPushButton *cb_dr, QLabel *st_dr,
              const std::function<ImportEngine::LoadOutcome(ImportEngine::LoadHooks)> &run,
              const std::function<void()> &synced) const;
    // After a load: the edit tools on, the row count shown, the first row
    // current.
    void loaded(const QString &counts) const;
    // Shows a row of dw_1 as the current record.
    void showRecord(long row) const;
    // Searches the stored achievements for text in the column of the
    // entry, closing an earlier result list first; true when there is
    // something to show (the window opens its result list then).
    bool search(rt::Transaction &tr, const QString &columnEntry, const QString &text, QPointer<QWidget> &results) const;
    // Removes the loaded rows that are stored already and asks to save.
    void removeStored(rt::Transaction &tr) const;
    // The save button: the edit area saved with its progress shown.  A
    // failed save is told under failureTitle (failurePrefix before the
    // save's message) and changes nothing; after a good one `saved` is
    // set, the edit tools are off, the save is noted and told under
    // noticeTitle, and the "w_jsxh_prompt" window opens.  True when saved.
    bool save(QLabel *st_save, QLineEdit *sle_3, rt::Transaction &tr, const SaveInput &in,
              const QString &failurePrefix, bool &saved) const;
};

// The save of the edit area with its status text (st_save) and its progress
// line (sle_3) shown while it runs.
SaveOutcome saveShowingProgress(QWidget *window, QLabel *st_save, QLineEdit *sle_3, const EditArea &area,
                                rt::Transaction &tr, const SaveInput &in);

} // namespace vemb
