#pragma once
// The query-result export window (按查询条件导出数据), opened over the
// data-query window w_query: the ticked achievements of its list as a
// report package ("生成上报文件") or, for a management agency, as
// database-form files ("生成数据库文件"), into the directory chosen with the
// window's own drive and directory picker.  The path field is display only.

#include "runtime/ui/responsewindow.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace rt {
class Transaction;
}

namespace vemb {
class DrivePickerControls;
class QuerySelection;
struct QueryExportOptions;
struct QueryExportOutcome;
} // namespace vemb

class w_query_sjdc : public rt::ResponseWindow {
    Q_OBJECT
public:
    // The selection defaults to that of the open data-query window.
    explicit w_query_sjdc(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt,
                          vemb::QuerySelection *selection = nullptr);
    ~w_query_sjdc() override;

    void onOpen() override;
    // "生成上报文件" (cb_3) and "生成数据库文件" (cb_5).
    void writePackage();
    void writeDbase();

    QLabel *st_1;
    QLineEdit *sle_1;
    QPushButton *cb_1;
    QPushButton *cb_2;
    QListWidget *lb_2;
    QListWidget *lb_1;
    QLabel *st_status;
    QGroupBox *gb_1;
    QPushButton *cb_3;
    QPushButton *cb_5;
    QPushButton *cb_4;
    QListWidget *lb_file;
    vemb::DrivePickerControls *picker;

private:
    void status(const QString &text);
    // Runs one of the exports over the selection into the path field's
    // directory, the hourglass and the status line showing; the path field
    // then ends with "/" unless the export was refused.
    using Writer = vemb::QueryExportOutcome (*)(rt::Transaction &, const QString &, const vemb::QuerySelection &,
                                                const vemb::QueryExportOptions &);
    vemb::QueryExportOutcome runWriter(Writer write);
    // An outcome that is not done told (the status cleared, the focus on a
    // refused path); false for a finished export.
    bool toldNotDone(const vemb::QueryExportOutcome &o);
    vemb::QuerySelection *m_selection;
};
