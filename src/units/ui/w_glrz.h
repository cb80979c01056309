#pragma once
// The unit registration (用户注册): the own unit on the first page, the
// subordinate units of a management agency on the second, which is shown
// only while the own unit's level is "1".  Leaving a page or the window with
// unsaved changes asks whether to store them, and goes on only when the
// store went through (save_flag).
//
// Opened by the main frame at the first start with "1" (the login chose a
// management agency) or "2", and from the menu without a parameter; a new
// own unit then takes the level last passed to the window.

#include "runtime/ui/responsewindow.h"

#include <QString>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace rt {
class DataWindow;
}

class w_glrz : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_glrz(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
    ~w_glrz() override;

    void onOpen() override;
    void onExit() override;

    // The events of the controls, also called by tests.
    void help();                      // cb_1
    void tabChanged(int index);       // tab_1 selection changed
    void saveOwnUnit();               // cb_save1
    void exitOwnUnit();               // cb_exit1
    void addUnit();                   // cb_add
    void deleteUnit();                // cb_del
    void storeUnits();                // cb_save2
    void writeSheet();                // cb_excel
    void exitUnits();                 // cb_exit2

    void wf_setnull();
    void wf_setvalue();

    QString save_flag;
    QString delete_flag = QStringLiteral("N");

    QLabel *st_6;
    QPushButton *cb_1;
    QTabWidget *tab_1;
    QWidget *tabpage_1;
    rt::DataWindow *dw_1;
    QPushButton *cb_save1;
    QPushButton *cb_exit1;
    QWidget *tabpage_2;
    rt::DataWindow *dw_2;
    QFrame *ln_1;
    QLabel *st_1;
    QLineEdit *sle_1;
    QLabel *st_3;
    QLineEdit *sle_2;
    QLabel *st_2;
    QLineEdit *sle_3;
    QLabel *st_4;
    QLineEdit *sle_4;
    QLabel *st_5;
    QLineEdit *sle_5;
    QGroupBox *gb_1;
    QPushButton *cb_add;
    QPushButton *cb_del;
    QPushButton *cb_save2;
    QPushButton *cb_excel;
    QPushButton *cb_exit2;

    // Whether the tab of the subordinate-unit page is shown.
    bool unitsPageShown() const;

private:
    void showUnitsPage(bool shown);
    void showUnitsPageByLevel();
    void selectPage(int index);   // without running the page change again
    void enterUnitsPage();
    // Writes what was typed into the edits below the list into the row they
    // show; false when a value does not fit (the user has been told).
    bool flushEdits();
    bool flushEdit(QLineEdit *edit);
    void focusUnitColumn(const QString &column);
    bool unitsChanged() const;

    quint64 m_editsRow = 0;   // the list row the edits show
    int m_page = 0;           // the page selected before a change
};
