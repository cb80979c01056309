#include "import/ui/importbuttons.h"

#include "app/failuretext.h"
#include "import/duplicates.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vemb {

void ImportButtons::enableCheck(bool isSaved) const {
    if (dw_1->RowCount() > 0 && !isSaved)
        cb_pc->setEnabled(true);
}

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
    if (cb_upyear)
        cb_upyear->setEnabled(false);
}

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

void ImportButtons::checkDuplicates(rt::Transaction &tr, const QString &failureTitle, const QString &noticeTitle,
                                    const std::function<void(const QString &, const QString &)> &namesakes,
                                    const std::function<void(long)> &showRow) const {
    st_sfcf->setText(QStringLiteral("Y"));
    st_cc->show();
    st_3->show();
    rt::ui::paintNow(window);
    long found;
    {
        rt::HourglassGuard hourglass;
        found = firstLoadedDuplicate(*dw_1, tr);
    }
    st_cc->hide();
    st_3->hide();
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
    dw_1->SelectRow(0, false);
    dw_1->ScrollToRow(row);
    dw_1->SelectRow(dw_1->GetRow(), true);
    dw_1->setFocus();
    dw_1->SetColumn(QStringLiteral("item_3"));
}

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

} // namespace vemb
