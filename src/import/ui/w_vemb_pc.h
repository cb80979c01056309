#pragma once
// The result list of the import's search (已存入库中成果): the stored
// achievements as the search staged them in vemb_pc.  Not modal: it stays
// beside the import window until closed or until the next search.

#include <QDialog>

class QPushButton;

namespace rt {
class DataWindow;
}

class w_vemb_pc : public QDialog {
    Q_OBJECT
public:
    explicit w_vemb_pc(QWidget *parent = nullptr);

    rt::DataWindow *dw_1;
    QPushButton *cb_1;
};
