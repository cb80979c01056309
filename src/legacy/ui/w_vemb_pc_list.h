#pragma once
// The list of the search table vemb_pc (已存入库中成果), opened without
// waiting by the older import window's search; its one button closes it.
// Registered as w_vemb_pc where no other library has registered that
// window.

#include <QDialog>

class QPushButton;

namespace rt {
class DataWindow;
}

class StoredSearchList : public QDialog {
    Q_OBJECT
public:
    explicit StoredSearchList(QWidget *parent = nullptr);

    rt::DataWindow *dw_1;
    QPushButton *cb_1;
};
