#pragma once
// The older import window (数据导入 of the five-member arj packages): the
// user selects the unit attribute and, through the unit chooser, the unit,
// chooses the package, loads it into the edit area and saves it.  The work
// is the import engine's with the older package rules (legacy/olderimport.h);
// the window holds the controls and wires them.

#include "import/duplicates.h"
#include "import/ui/importbuttons.h"
#include "import/ui/importwindow.h"
#include "legacy/olderimport.h"

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace rt {
class DataWindow;
}

class w_sjdr : public vemb::ImportWindow {
    Q_OBJECT
public:
    explicit w_sjdr(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
    ~w_sjdr() override;

    void onOpen() override;
    void unitClicked(vemb::UnitAttribute attribute);   // rb_dw, rb_jg
    void choosePackage();                              // cb_1
    void loadPackage();                                // cb_dr
    void save();                                       // cb_save
    void help();                                       // cb_help

    vemb::OlderImport &older() { return m_older; }
    vemb::EditArea editArea() const;
    vemb::ImportButtons buttons() const override;
    vemb::ImportFlows flows() const override;
    // The unit chooser the unit buttons open; tests may replace it.
    std::function<std::optional<vemb::ImportTarget>(vemb::UnitAttribute)> chooseUnit;

    QLabel *st_1;
    QGroupBox *gb_1;
    QRadioButton *rb_dw;
    QRadioButton *rb_jg;
    QRadioButton *rb_1;
    QLabel *st_wcdw;
    QLabel *st_jgdm;
    QGroupBox *gb_3;
    QPushButton *cb_dr;
    QPushButton *cb_pc;
    QPushButton *cb_del;
    QPushButton *cb_save;
    QPushButton *cb_tmfg;
    QPushButton *cb_pcsc;
    QPushButton *cb_2;
    QPushButton *cb_help;
    QGroupBox *gb_2;
    QPushButton *cb_1;
    QLineEdit *sle_1;
    QLabel *st_currpath;
    QLabel *st_drwjjb;
    QGroupBox *gb_4;
    QComboBox *ddlb_pccol;
    QLabel *st_2;
    QLineEdit *sle_ss;
    QPushButton *cb_3;
    QRadioButton *rb_xs;
    QRadioButton *rb_xd;
    rt::DataWindow *dw_sort;
    rt::DataWindow *dw_1;
    rt::DataWindow *dw_2;
    rt::DataWindow *dw_3;
    rt::DataWindow *dw_4;
    rt::DataWindow *dw_5;
    rt::DataWindow *dw_unit;         // the engine's institution and expert stores,
    rt::DataWindow *dw_unitexpert;   // which the older packages never fill
    QLineEdit *sle_4;
    QLineEdit *sle_2;
    QLineEdit *sle_3;
    QLabel *st_dr;
    QLabel *st_save;
    QLabel *st_cc;
    QLabel *st_ss;
    QLabel *st_3;
    QLabel *st_sfcf;
    QLabel *st_del1;
    QLabel *st_del2;

private:
    void syncState();
    bool saveEditArea(std::vector<vemb::StoredAchievement> overwrite) override;

    vemb::OlderImport m_older;
};
