#pragma once
// The award-information export window (科技奖励信息数据导出).  Page 1
// ("   未导出成果   ") lists the award records not yet exported, all of them
// or one registration year, ticked, and exports the ticked ones as the next
// batch of the year into "jlxx"+code+".zip" in the chosen directory.  Page 2
// ("   已导出成果   ") lists the award export ledger by year and batches,
// ticked, and writes the ticked rows' records into that package again
// without changing the database.  Both pages look the same for every kind
// of unit.

#include "export/ui/exportpage.h"
#include "legacy/awardexport.h"
#include "runtime/ui/responsewindow.h"

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace rt {
class DataWindow;
class PictureButton;
}
namespace vemb {
class DrivePickerControls;
class LedgerPage;
struct PickerRoot;
}

class w_sjdc_dfjlxx : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_sjdc_dfjlxx(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
    ~w_sjdc_dfjlxx() override;

    void onOpen() override;

    // Page 1's actions, as the controls' events run them.
    void fillAll();                          // rb_3 "全部"
    void showYearChoice();                   // rb_4 "按年份"
    void fillYear(const QString &year);      // ddlb_year selection
    void untickAll();                        // rb_5 "去掉所有选择"
    void wf_sort_dw(const QString &column, const QString &sequence);
    void exportTicked();                     // cb_dc "导出"

    // Page 2's actions.
    void pageChanged();                      // tab_1 selection changed
    void pickBatches();                      // p_1: opens or closes the batch list
    void yearChanged();                      // ddlb_1 selection
    void untickLedger();                     // rb_7 "去掉所有选择"
    void reexportTicked();                   // cb_3 "导出"

    // Test seam: options handed to every export run (fault injection, date).
    vemb::AwardExportOptions exportOptions;
    const vemb::AwardOutcome &lastOutcome() const { return m_lastOutcome; }
    const vemb::AwardOutcome &lastReexport() const { return m_lastReexport; }

    // Window instance variables.
    QString is_sort_sequence;

    rt::DataWindow *dw_sort;
    QLabel *st_2;
    QTabWidget *tab_1;
    QLineEdit *sle_5;

    // Page 1.
    QWidget *tabpage_1;
    rt::DataWindow *dw_1;
    QGroupBox *gb_1;
    QComboBox *ddlb_sortcol;
    QRadioButton *rb_asc;
    QRadioButton *rb_desc;
    QGroupBox *gb_2;
    QRadioButton *rb_3;
    QRadioButton *rb_4;
    QLabel *st_3;
    QLabel *st_4;
    QComboBox *ddlb_year;
    QRadioButton *rb_5;
    QLabel *st_1;
    QLineEdit *sle_1;
    QPushButton *cb_1;
    QPushButton *cb_2;
    QListWidget *lb_2;
    QListWidget *lb_1;
    QPushButton *cb_dc;
    QPushButton *cb_exit;
    QLabel *st_7;
    QLabel *st_status;
    vemb::DrivePickerControls *picker1;

    // Page 2.
    QWidget *tabpage_2;
    QLabel *st_1_1;
    QLineEdit *sle_1_1;
    QPushButton *cb_1_1;
    QPushButton *cb_2_1;
    QListWidget *lb_2_1;
    QListWidget *lb_1_1;
    QGroupBox *gb_3;
    QLabel *st_5;
    QComboBox *ddlb_1;
    QLabel *st_6;
    QLineEdit *sle_pc;
    rt::PictureButton *p_1;
    QListWidget *lb_pc;
    QListWidget *lb_3;
    QRadioButton *rb_7;
    QPushButton *cb_3;
    QPushButton *cb_exit2;
    QLabel *st_status_1;
    rt::DataWindow *dw_2;
    vemb::DrivePickerControls *picker2;
    vemb::LedgerPage *ledgerPage;   // the page's batch picker and ledger list

private:
    void buildPage1();
    void buildPage2();
    // Retrieves dw_1 with its layout; false (the user told) on failure.
    bool retrieveList(const QString &year);
    bool listed(long rows);
    void exitWindow();
    void enterLedgerPage();

    std::shared_ptr<vemb::PickerRoot> m_root;
    vemb::ProgressPainter m_painter;
    std::unique_ptr<vemb::ExportList> m_list;
    vemb::AwardOutcome m_lastOutcome;
    vemb::AwardOutcome m_lastReexport;
};
