#pragma once
// The older import window (数据导入 of the five-member arj packages): the
// user selects the unit attribute and, through the unit chooser, the unit,
// chooses the package, loads it into the edit area and saves it.  The work
// is the import engine's with the older package rules (legacy/olderimport.h);
// the window holds the controls and wires them.

#include "import/duplicates.h"
#include "import/ui/importbuttons.h"
#include "legacy/olderimport.h"
#include "runtime/ui/responsewindow.h"

#include <QPointer>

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

class w_sjdr : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_sjdr(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
    ~w_sjdr() override;

    void onOpen() override;
    void unitClicked(vemb::UnitAttribute attribute);   // rb_dw, rb_jg
    void choosePackage();                              // cb_1
    void loadPackage();                                // cb_dr
    void save();                                       // cb_save
    void duplicateCheck();                             // cb_pc
    void deleteLoaded();                               // cb_del
    void overwrite();                                  // cb_tmfg
    void search();                                     // cb_3
    void removeStored();                               // cb_pcsc (hidden)
    void help();                                       // cb_help
    void exit();                                       // cb_2
    void showCurrentRecord(long row);

    vemb::OlderImport &older() { return m_older; }
    vemb::EditArea editArea() const;
    vemb::ImportButtons buttons() const;
    vemb::ImportFlows flows() const;
    // The stored namesakes window w_vemb_pc1 the duplicate check opens;
    // tests may replace it.
    std::function<void(const QString &name, const QString &unit)> showNamesakes;
    bool saved() const { return m_saved; }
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
    void enableCheck();
    bool saveEditArea(std::vector<vemb::StoredAchievement> overwrite);

    vemb::OlderImport m_older;
    bool m_saved = false;   // the rows in dw_1 are stored
    QPointer<QWidget> m_results;   // the search's list while it is open
};
