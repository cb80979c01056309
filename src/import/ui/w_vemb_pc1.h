#pragma once
// The stored achievements of one name and first completing unit
// (已入库成果重名情况), opened by the duplicate check for a loaded
// achievement.  The user may delete the stored record selected in the list,
// with its child and ledger rows and the step-back of its registration
// counter.  Name and unit are given as two values.

#include "runtime/ui/responsewindow.h"

class QPushButton;

namespace rt {
class DataWindow;
}

class w_vemb_pc1 : public rt::ResponseWindow {
    Q_OBJECT
public:
    w_vemb_pc1(const QString &name, const QString &unit, QWidget *parent = nullptr,
               rt::WindowParm parm = std::nullopt);
    ~w_vemb_pc1() override;

    void onOpen() override;
    void deleteSelected();   // cb_2

    // True once a stored record was deleted.
    bool deleted() const { return m_deleted; }

    rt::DataWindow *dw_1;
    QPushButton *cb_1;
    QPushButton *cb_2;
    QString scgmc;

private:
    QString m_unit;
    bool m_deleted = false;
};
