/*
 * Drives the controls of an import window from choosing a package through loading, checking for
 * duplicates and saving. ImportButtons switches the buttons for each stage and handles the marked
 * row; ImportFlows runs the longer steps under an hourglass and reports their outcome in message
 * boxes. A load enables the duplicate check, and a check that finds nothing enables cb_save.
 * st_sfcf is set to "Y" when a check, search, overwrite plan or removal starts, and to "N" once
 * the rows are ready to save.
 */
#include "import/ui/importbuttons.h"

#include "app/codelookup.h"
#include "app/failuretext.h"
#include "import/duplicates.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/windows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vemb {

// Can switch cb_pc on but not off: with no rows, or after a save, the button keeps its state.
void ImportButtons::enableCheck(bool isSaved) const {
    if (dw_1->RowCount() > 0 && !isSaved)
        cb_pc->setEnabled(true);
}

// cb_pc and cb_save change places here, so the check is not offered again while a save is due.
void ImportButtons::readyToSave() const {
    st_sfcf->setText(QStringLiteral("N"));
    cb_pc->setEnabled(false);
    cb_save->setEnabled(true);
}

void ImportButtons::askToSave(const QString &title) const {
    readyToSave();
    rt::MessageBox(title, QStringLiteral("请进行存储!!!"), rt::Icon::Exclamation);
}

void ImportButtons::saved() const {
    cb_pc->setEnabled(false);
    cb_del->setEnabled(false);
    cb_1->setEnabled(true);
    cb_save->setEnabled(false);
    cb_tmfg->setEnabled(false);
    // cb_upyear may be null, so it is tested before use, here and in ImportFlows::loaded.
    if (cb_upyear)
        cb_upyear->setEnabled(false);
}

// deleteCurrent calls this even when the user declined or the deletion was refused, so the state
// is worked out from the row count alone.
void ImportButtons::afterDelete() const {
    if (dw_1->RowCount() == 0) {
        cb_del->setEnabled(false);
        cb_pc->setEnabled(false);
        cb_save->setEnabled(false);
        cb_1->setEnabled(true);
        return;
    }
    cb_del->setEnabled(true);
    cb_pc->setEnabled(true);
}

// Stops at the first duplicate, marks it and enables cb_del; the user deals with that row and runs
// the check again. askToSave is reached when a run finds none. namesakes and showRow may be empty
// functions.
void ImportButtons::checkDuplicates(rt::Transaction &tr, const QString &failureTitle, const QString &noticeTitle,
                                    const std::function<void(const QString &, const QString &)> &namesakes,
                                    const std::function<void(long)> &showRow) const {
    st_sfcf->setText(QStringLiteral("Y"));
    st_cc->show();
    st_3->show();
    // The check runs before control returns to the event loop, so the labels are painted now.
    rt::ui::paintNow(window);
    long found;
    {
        // The inner block ends the hourglass before a message box can open.
        rt::HourglassGuard hourglass;
        found = firstLoadedDuplicate(*dw_1, tr);
    }
    st_cc->hide();
    st_3->hide();
    // Negative means the database failed, 0 means no duplicate, and a positive value is the row in
    // dw_1.
    if (found < 0) {
        rt::MessageBox(failureTitle, failureText(QStringLiteral("排重"), tr.SQLErrText), rt::Icon::StopSign);
        return;
    }
    if (found > 0) {
        st_3->setText(QString::number(found));
        const std::optional<MatchKey> k = rowMatchKey(*dw_1, found);
        if (namesakes && k)
            namesakes(k->name, k->unit);
        markRow(found);
        if (showRow)
            showRow(found);
        cb_del->setEnabled(true);
        return;
    }
    askToSave(noticeTitle);
}

void ImportButtons::markRow(long row) const {
    // Row 0 stands for all rows, so this clears earlier marks before one row is selected.
    dw_1->SelectRow(0, false);
    dw_1->ScrollToRow(row);
    dw_1->SelectRow(dw_1->GetRow(), true);
    dw_1->setFocus();
    dw_1->SetColumn(QStringLiteral("item_3"));
}

// Moves a mark that exists but does not create one: with no row selected, or with a row of 0 or
// less, nothing changes.
void ImportButtons::followMark(long row) const {
    const long marked = dw_1->GetSelectedRow(0);
    if (marked <= 0 || marked == row || row <= 0)
        return;
    dw_1->SelectRow(0, false);
    dw_1->SelectRow(row, true);
}

SaveOutcome saveShowingProgress(QWidget *window, QLabel *st_save, QLineEdit *sle_3, const EditArea &area,
                                rt::Transaction &tr, const SaveInput &in) {
    st_save->show();
    sle_3->setText(QString());
    sle_3->show();
    rt::ui::paintNow(window);
    SaveOutcome out;
    {
        rt::HourglassGuard hourglass;
        SaveHooks hooks;
        // Called from within saveImport, so each text is painted at once; otherwise it would not
        // show until the save had ended.
        hooks.progress = [window, sle_3](const QString &text) {
            sle_3->setText(text);
            rt::ui::paintNow(window);
        };
        out = saveImport(area, tr, in, hooks);
    }
    sle_3->hide();
    st_save->hide();
    return out;
}

void ImportFlows::deleteCurrent() const {
    rt::DataWindow *dw_1 = buttons.dw_1;
    const long row = dw_1->GetRow();
    if (row > 0) {
        const QString name = trimBlanks(dw_1->GetItemString(row, QStringLiteral("item_3")));
        // The last argument makes Cancel the default button, so pressing Enter does not delete. A
        // result of 1 is OK.
        if (rt::MessageBox(noticeTitle, QStringLiteral("是否真的删除成果 '") + name + QStringLiteral("' 吗？"),
                           rt::Icon::Question, rt::Buttons::OKCancel, 2) == 1) {
            bool deleted;
            {
                rt::HourglassGuard hourglass;
                st_del1->show();
                st_del2->show();
                deleted = deleteLoadedAchievement(area, row);
                st_del1->hide();
                st_del2->hide();
            }
            if (deleted)
                sle_2->setText(QStringLiteral("编辑区记录数: ") + QString::number(dw_1->RowCount()));
            else
                rt::MessageBox(noticeTitle, QStringLiteral("该记录已上报，不能删除！"), rt::Icon::Exclamation);
        }
    }
    buttons.afterDelete();
}

// nullopt covers both a failed lookup, already reported here, and the user's refusal, so the
// caller just stops. An empty vector means go ahead with nothing to replace, and no question is
// asked.
std::optional<std::vector<StoredAchievement>> ImportFlows::overwritePlan(rt::Transaction &tr) const {
    buttons.st_sfcf->setText(QStringLiteral("Y"));
    std::optional<std::vector<StoredAchievement>> plan;
    {
        rt::HourglassGuard hourglass;
        // The qualified name reaches the free function; without vemb:: the call would find this
        // member instead.
        plan = vemb::overwritePlan(*buttons.dw_1, tr);
    }
    if (!plan) {
        rt::MessageBox(failureTitle, failureText(QStringLiteral("查找库中的同名成果"), tr.SQLErrText),
                       rt::Icon::StopSign);
        return std::nullopt;
    }
    // The stored namesakes go only when the user says so, and only together
    // with the save, in its transaction.
    if (!plan->empty() &&
        rt::MessageBox(noticeTitle,
                       QStringLiteral("库中有%1条成果与编辑区的成果同名（成果名称和第一完成单位相同），"
                                      "将被删除并由编辑区的成果替代，是否继续？")
                           .arg(plan->size()),
                       rt::Icon::Question, overwriteButtons, 2) != 1)
        return std::nullopt;
    return plan;
}

void ImportFlows::overwrite(rt::Transaction &tr,
                            const std::function<void(std::vector<StoredAchievement>)> &save) const {
    if (std::optional<std::vector<StoredAchievement>> stored = overwritePlan(tr))
        save(std::move(*stored));
}

void ImportFlows::choose(QPushButton *cb_dr, const ImportEngine &engine,
                         const std::function<ImportEngine::Choice()> &run, const std::function<void()> &synced) const {
    ImportEngine::Choice c;
    {
        rt::HourglassGuard hourglass;
        c = run();
    }
    // Runs before the early returns, so the window is brought up to date after a cancelled choice
    // as well.
    if (synced)
        synced();
    // Cancelling leaves cb_dr as it was, whereas the failing choices below disable it.
    if (c == ImportEngine::Choice::Cancelled)
        return;
    if (c == ImportEngine::Choice::Unpacked) {
        cb_dr->setEnabled(true);
        return;
    }
    // The earlier package is gone: nothing is there to load.
    cb_dr->setEnabled(false);
    rt::MessageBox(noticeTitle, engine.choiceNotice(c), rt::Icon::Exclamation);
}

bool ImportFlows::load(QPushButton *cb_dr, QLabel *st_dr,
                       const std::function<ImportEngine::LoadOutcome(ImportEngine::LoadHooks)> &run,
                       const std::function<void()> &synced) const {
    ImportEngine::LoadHooks hooks;
    // Optional because the hourglass starts inside a hook but has to last until run has returned.
    // If reading never starts, it stays empty and the reset below does nothing.
    std::optional<rt::HourglassGuard> hourglass;
    // Captures locals by reference, so this hook must not be called after load has returned.
    hooks.readingStarts = [&]() {
        buttons.cb_1->setEnabled(false);
        st_dr->show();
        rt::ui::paintNow(buttons.window);
        hourglass.emplace();
    };
    hooks.confirm = [](const rt::MessageBoxCall &question) { return rt::MessageBox(question) == 1; };
    const ImportEngine::LoadOutcome out = run(std::move(hooks));
    if (!out.notice.text.isEmpty())
        rt::MessageBox(out.notice);
    hourglass.reset();
    st_dr->hide();
    if (synced)
        synced();
    // Stopped leaves the buttons alone, while Failed gives back cb_1, which readingStarts
    // disabled. After Loaded cb_1 stays off until saved(), or afterDelete() on an empty list,
    // enables it.
    switch (out.result) {
    case ImportEngine::Load::Stopped:
        return false;
    case ImportEngine::Load::Failed:
        buttons.cb_1->setEnabled(true);
        return false;
    case ImportEngine::Load::Loaded:
        break;
    }
    cb_dr->setEnabled(false);
    loaded(out.counts);
    return true;
}

void ImportFlows::loaded(const QString &counts) const {
    for (QPushButton *b : {buttons.cb_del, buttons.cb_pc, buttons.cb_tmfg, buttons.cb_upyear})
        if (b)
            b->setEnabled(true);
    sle_2->setText(counts);
    rt::DataWindow *dw_1 = buttons.dw_1;
    dw_1->setFocus();
    // An empty list has no row 1 to scroll to, so sle_4 then keeps its earlier text.
    if (dw_1->RowCount() > 0) {
        dw_1->ScrollToRow(1);
        dw_1->SetColumn(QStringLiteral("item_3"));
        showRecord(1);
    }
}

// A row of 0 or less does not scroll, but its number is still shown.
void ImportFlows::showRecord(long row) const {
    if (row > 0)
        buttons.dw_1->ScrollToRow(row);
    sle_4->setText(QStringLiteral("当前记录: ") + QString::number(row));
}

// Returns true when at least one stored achievement matched; an empty text, a failure and no match
// each show their own message and return false.
bool ImportFlows::search(rt::Transaction &tr, const QString &columnEntry, const QString &text,
                         QPointer<QWidget> &results) const {
    const QString kSystem = QStringLiteral("系统提示信息");
    if (text.isEmpty()) {
        rt::MessageBox(kSystem, QStringLiteral("请输入搜索内容"));
        return false;
    }
    buttons.st_sfcf->setText(QStringLiteral("Y"));
    st_ss->show();
    rt::ui::paintNow(buttons.window);
    const QString column = searchColumnOf(columnEntry);
    // QPointer becomes null when its widget is destroyed, so a results window that is already gone
    // is skipped.
    if (results)
        results->close();
    long found;
    QString why;
    {
        rt::HourglassGuard hourglass;
        found = searchStored(tr, column, text, &why);
    }
    st_ss->hide();
    if (found < 0) {
        rt::MessageBox(kSystem, failureText(QStringLiteral("搜索"), why), rt::Icon::Exclamation);
        return false;
    }
    if (found == 0) {
        rt::MessageBox(kSystem, QStringLiteral("没有满足条件的成果"));
        return false;
    }
    return true;
}

bool ImportFlows::save(QLabel *st_save, QLineEdit *sle_3, rt::Transaction &tr, const SaveInput &in,
                       const QString &failurePrefix, bool &saved) const {
    const SaveOutcome out = saveShowingProgress(buttons.window, st_save, sle_3, area, tr, in);
    if (!out.ok) {
        // Nothing was written and the edit area is as it was: the user can
        // mend the cause and save again.
        rt::MessageBox(failureTitle, failurePrefix + out.message, rt::Icon::StopSign);
        return false;
    }
    // The rows in dw_1 are stored now: no edit tool acts on them.
    saved = true;
    buttons.saved();
    // The save has succeeded by now, so a failed note is reported but does not change the result.
    if (!noteImportSaved())
        rt::MessageBox(noticeTitle, importNoteFailure(), rt::Icon::Exclamation);
    // What the save did, before the follow-up window.
    rt::MessageBox(noticeTitle, saveNotice(out), rt::Icon::Information);
    rt::Open(QStringLiteral("w_jsxh_prompt"), buttons.window);
    return true;
}

void ImportFlows::removeStored(rt::Transaction &tr) const {
    buttons.st_sfcf->setText(QStringLiteral("Y"));
    buttons.st_cc->show();
    long removed;
    {
        rt::HourglassGuard hourglass;
        removed = removeStoredDuplicates(area, tr);
    }
    buttons.st_cc->hide();
    // Only the sign of the result counts: removing none also leads on to askToSave, while a
    // failure returns before cb_save is enabled.
    if (removed < 0) {
        rt::MessageBox(failureTitle, failureText(QStringLiteral("排重"), tr.SQLErrText), rt::Icon::StopSign);
        return;
    }
    sle_2->setText(QStringLiteral("编辑区记录数: ") + QString::number(buttons.dw_1->RowCount()));
    buttons.askToSave(noticeTitle);
}

} // namespace vemb
