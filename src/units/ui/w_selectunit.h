#pragma once
// The institution tree picker (请选择…): a tree of up to three levels fed by
// the two lists the caller names, and a search of the institution register
// by a part of the name.  OK closes with the chosen institution's code,
// Cancel with "".

#include "runtime/ui/responsewindow.h"
#include "units/selectunit.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace rt {
class DataWindow;
}

class w_selectunit : public rt::ResponseWindow {
    Q_OBJECT
public:
    w_selectunit(const vemb::str_multifl &parm, QWidget *parent = nullptr, rt::WindowParm stringParm = std::nullopt);
    ~w_selectunit() override;

    // Opens the picker modally; the chosen code, or "" after Cancel.
    static QString select(const vemb::str_multifl &parm, QWidget *parent = nullptr);

    void onOpen() override;
    void onExit() override;

    void ue_populate();
    // Adds the rows of one list as children of parent; the number of rows,
    // or a negative count when the list could not be read.
    int of_add_tv_items(QTreeWidgetItem *parent, int level);
    void search();       // cb_3
    void backToTree();   // cb_4
    void ok();           // cb_1
    void cancel();       // cb_2
    // Highlights the rows from the previously clicked one to the clicked one.
    int wf_shift_highlight(long clickedRow, rt::DataWindow &dw, long lastClickedRow);

    const QString &choice() const { return l_ret; }

    QLabel *st_1;
    QLineEdit *sle_1;
    QPushButton *cb_3;
    QPushButton *cb_4;
    QTreeWidget *tv_1;
    rt::DataWindow *dw_1;
    QPushButton *cb_1;
    QPushButton *cb_2;

    vemb::str_multifl lstr_multifl;
    QString fl_label;

private:
    void itemPopulate(QTreeWidgetItem *item);
    void selectionChanged(QTreeWidgetItem *current);

    std::unique_ptr<vemb::InstitutionLists> ids_data;
    QString l_ret;
};
