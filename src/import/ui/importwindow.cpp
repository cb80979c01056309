/*
 * Carries the edit tools of the import windows: a clicked button lands in a method here, which
 * asks the derived window for fresh ImportFlows or ImportButtons and lets them do the work. The
 * tools that check or change loaded rows return at once while m_saved is true; search, exit and
 * the current-record display do not look at it. wireEditTools must run before offerSearchColumns
 * and search, since both use the pointers it stores.
 */
#include "import/ui/importwindow.h"

#include "import/duplicates.h"

#include "import/ui/w_vemb_pc.h"
#include "import/ui/w_vemb_pc1.h"
#include "runtime/pointer.h"
#include "runtime/transaction.h"
#include "runtime/ui/datawindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace vemb {

void ImportWindow::wireEditTools(QPushButton *cb_3, QComboBox *ddlb_pccol, QLineEdit *sle_ss, QPushButton *cb_pcsc,
                                 QPushButton *cb_2) {
    m_searchColumn = ddlb_pccol;
    m_searchText = sle_ss;
    showNamesakes = [this](const QString &name, const QString &unit) {
        w_vemb_pc1 w(name, unit, this);
        w.exec();
    };
    // The struct is a copy of the control pointers, so the derived window must have made its
    // controls before it calls wireEditTools.
    const ImportButtons b = buttons();
    connect(b.cb_pc, &QPushButton::clicked, this, &ImportWindow::duplicateCheck);
    connect(b.cb_del, &QPushButton::clicked, this, &ImportWindow::deleteLoaded);
    connect(b.cb_tmfg, &QPushButton::clicked, this, &ImportWindow::overwrite);
    connect(cb_3, &QPushButton::clicked, this, &ImportWindow::search);
    connect(cb_pcsc, &QPushButton::clicked, this, &ImportWindow::removeStored);
    // activated comes only from a choice by the user, so the setCurrentIndex in offerSearchColumns
    // does not turn the check on.
    connect(ddlb_pccol, &QComboBox::activated, this, [this](int) { enableCheck(); });
    connect(cb_2, &QPushButton::clicked, this, &ImportWindow::exit);
    connect(b.dw_1, &rt::DataWindow::clicked, this, [this](long row, int) { showCurrentRecord(row); });
    connect(b.dw_1, &rt::DataWindow::itemFocusChanged, this, [this](long row, int) { showCurrentRecord(row); });
    connect(b.dw_1, &rt::DataWindow::rowFocusChanged, this, [this](long row) { buttons().followMark(row); });
}

void ImportWindow::offerSearchColumns(const rt::DataStore &sortSource) {
    m_searchColumn->insertItems(0, searchColumnEntries(sortSource));
    // Filling an empty combo box selects its first item. Index -1 undoes that and clears the edit
    // text, which is why the default entry is set afterwards.
    m_searchColumn->setCurrentIndex(-1);
    m_searchColumn->setEditText(defaultSearchEntry());
    if (QLineEdit *e = m_searchColumn->lineEdit())
        e->setCursorPosition(0);
}

void ImportWindow::enableCheck() { buttons().enableCheck(m_saved); }

void ImportWindow::duplicateCheck() {
    if (m_saved)
        return;
    const ImportFlows f = flows();
    f.buttons.checkDuplicates(sqlca, f.failureTitle, f.noticeTitle, showNamesakes,
                              [this](long row) { showCurrentRecord(row); });
}

void ImportWindow::deleteLoaded() {
    if (m_saved)
        return;
    flows().deleteCurrent();
}

void ImportWindow::overwrite() {
    if (m_saved)
        return;
    flows().overwrite(sqlca, [this](std::vector<StoredAchievement> stored) { saveEditArea(std::move(stored)); });
}

void ImportWindow::showCurrentRecord(long row) { flows().showRecord(row); }

void ImportWindow::exit() {
    rt::HourglassGuard hourglass;
    closeWindow();
}

void ImportWindow::search() {
    if (!flows().search(sqlca, m_searchColumn->currentText(), m_searchText->text(), m_results))
        return;
    auto *results = new w_vemb_pc(this);
    if (m_resultsDeleteOnClose)
        results->setAttribute(Qt::WA_DeleteOnClose);
    // m_results is a QPointer and turns null when the window is deleted, so resultWindow() does
    // not dangle with Qt::WA_DeleteOnClose set.
    m_results = results;
    results->show();
}

void ImportWindow::removeStored() {
    if (m_saved)
        return;
    flows().removeStored(sqlca);
}

} // namespace vemb
