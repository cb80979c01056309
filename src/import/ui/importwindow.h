#pragma once
// What both import windows (w_sjdr_copy, w_sjdr) do the same way on their
// loaded rows, through their buttons and flows (import/ui/importbuttons.h):
// the duplicate check, the delete, the overwrite, the search of the stored
// achievements with its result list, the removal of loaded rows stored
// already, the current record and the exit.  Once the rows are stored
// (saved()) the edit tools do nothing.  Each window gives its controls and
// its save.

#include "import/ui/importbuttons.h"
#include "runtime/ui/responsewindow.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace rt {
class DataStore;
}

namespace vemb {

class ImportWindow : public rt::ResponseWindow {
    Q_OBJECT
public:
    using rt::ResponseWindow::ResponseWindow;

    void duplicateCheck();   // cb_pc
    void deleteLoaded();     // cb_del
    void overwrite();        // cb_tmfg
    void search();           // cb_3
    void removeStored();     // cb_pcsc (the button stays hidden)
    void exit();             // cb_2
    // The current-record field follows a click or a focus change in dw_1.
    void showCurrentRecord(long row);

    virtual ImportButtons buttons() const = 0;
    virtual ImportFlows flows() const = 0;
    // The stored same-name list w_vemb_pc1 the duplicate check opens (name
    // and unit, trimmed); tests may replace it.
    std::function<void(const QString &name, const QString &unit)> showNamesakes;
    // The search's result window while it is open.
    QWidget *resultWindow() const { return m_results.data(); }
    // True from a save until the next load: the rows in dw_1 are stored.
    bool saved() const { return m_saved; }

protected:
    // Wires the edit tools once the controls are made: the buttons of
    // buttons() (cb_pc, cb_del, cb_tmfg), the search (cb_3) over the column
    // chosen in ddlb_pccol, whose choice lets the check run again, for the
    // text in sle_ss, the removal (cb_pcsc), the exit (cb_2) and dw_1's
    // current record and mark; the namesakes window is w_vemb_pc1.
    void wireEditTools(QPushButton *cb_3, QComboBox *ddlb_pccol, QLineEdit *sle_ss, QPushButton *cb_pcsc,
                       QPushButton *cb_2);
    // On opening: the search columns of the sort source (its tag, 56 blanks,
    // "/" and its name, in column order) offered, none chosen, the default
    // entry shown from its start.
    void offerSearchColumns(const rt::DataStore &sortSource);
    // The check may run again while rows are loaded and not yet stored.
    void enableCheck();
    // The save of the edit area, replacing the stored namesakes given.
    virtual bool saveEditArea(std::vector<StoredAchievement> overwrite) = 0;

    bool m_saved = false;
    // The search's result list is deleted once closed (w_sjdr's).
    bool m_resultsDeleteOnClose = false;

private:
    QComboBox *m_searchColumn = nullptr;
    QLineEdit *m_searchText = nullptr;
    QPointer<QWidget> m_results;
};

} // namespace vemb
