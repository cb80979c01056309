#pragma once
// The achievement import window (数据导入): the user chooses a report
// package, a management agency chooses the unit that receives it, and the
// load fills the edit area (dw_1 with the achievements, the hidden child
// lists, institutions and experts) and says how many arrived, and the save
// stores it under new registration numbers.  Before the save the user finds
// the loaded achievements already stored (排重), looks at and deletes stored
// namesakes, deletes loaded achievements, or overwrites the stored
// namesakes with the loaded ones.  The work is
// the import engine's; the window holds the controls and wires them.

#include "import/duplicates.h"
#include "import/importengine.h"
#include "import/ui/importbuttons.h"
#include "import/ui/importwindow.h"

#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace rt {
class DataWindow;
}

class w_sjdr_copy : public vemb::ImportWindow {
    Q_OBJECT
public:
    explicit w_sjdr_copy(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
    ~w_sjdr_copy() override;

    void onOpen() override;
    void choosePackage();   // cb_1
    void loadPackage();     // cb_dr
    void save();            // cb_save
    void changeYear();      // cb_upyear
    void help();            // cb_help

    vemb::ImportEngine &engine() { return m_engine; }
    vemb::EditArea editArea() const;
    vemb::ImportButtons buttons() const override;
    vemb::ImportFlows flows() const override;
    // The chooser the load opens; tests may replace it.
    std::function<std::optional<vemb::ImportTarget>()> chooseTarget;
    // The year dialog w_sjdr_upyear: a four-digit year, or nullopt when
    // cancelled; tests may replace it.
    std::function<std::optional<QString>()> askYear;

    QString is_pc_kind;

    QPushButton *cb_upyear;
    QLabel *st_jgmc;
    rt::DataWindow *dw_unitexpert;
    rt::DataWindow *dw_unit;
    QLineEdit *sle_4;
    rt::DataWindow *dw_cgmpc3;
    QPushButton *cb_tmfg;
    rt::DataWindow *dw_5;
    rt::DataWindow *dw_cgmpc1;
    QPushButton *cb_pcsc;
    QLabel *st_del2;
    QLabel *st_del1;
    QLabel *st_3;
    rt::DataWindow *dw_cgmpc;
    QLabel *st_2;
    QLineEdit *sle_3;
    QLabel *st_ss;
    QLabel *st_cc;
    QPushButton *cb_3;
    QLineEdit *sle_ss;
    QLabel *st_itemdqdm;
    QLabel *st_item4;
    rt::DataWindow *dw_sort;
    QRadioButton *rb_xs;
    QRadioButton *rb_xd;
    QComboBox *ddlb_pccol;
    QRadioButton *rb_1;
    QRadioButton *rb_dw;
    QLabel *st_wcdw;
    QLabel *st_1;
    QPushButton *cb_help;
    QLineEdit *sle_1;
    QLineEdit *sle_2;
    QLabel *st_save;
    QLabel *st_sfcf;
    QLabel *st_dr;
    rt::DataWindow *dw_4;
    rt::DataWindow *dw_3;
    rt::DataWindow *dw_2;
    QLabel *st_currpath;
    QLabel *st_drwjjb;
    QPushButton *cb_dr;
    QPushButton *cb_2;
    QPushButton *cb_save;
    QPushButton *cb_del;
    QPushButton *cb_pc;
    rt::DataWindow *dw_1;
    QPushButton *cb_1;
    QLabel *st_jgdm;
    QRadioButton *rb_jg;
    QGroupBox *gb_5;
    QGroupBox *gb_4;
    QGroupBox *gb_3;
    QGroupBox *gb_2;
    QGroupBox *gb_1;

private:
    // The hidden texts show what the engine holds.
    void syncState();
    bool saveEditArea(std::vector<vemb::StoredAchievement> overwrite) override;

    vemb::ImportEngine m_engine;
};
