#pragma once
// 打印成果证书: the unit certificate (up to six completing units) and the
// completer certificate of the achievement current in the achievement
// window, shown as a print preview, printed, or written as a document.

#include "certificates/certificate.h"
#include "runtime/ui/responsewindow.h"

#include <QDate>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace rt {
class PictureButton;
}
namespace vemb {
struct CertificateLayout;
}

class w_cgzs_print : public rt::ResponseWindow {
    Q_OBJECT
public:
    // Opened over the achievement window (the parent or one of its
    // ancestors), whose current row it reads once.
    explicit w_cgzs_print(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
    // Over a given achievement (nullopt: none current).
    w_cgzs_print(std::optional<vemb::CertAchievement> achievement, QWidget *parent = nullptr,
                 rt::WindowParm parm = std::nullopt);
    ~w_cgzs_print() override;

    void onOpen() override;

    // The handlers of the controls.
    void unitListClicked();        // p_1
    void chooseAllClicked();       // cbx_1
    void kindClicked();            // rb_1 (and rb_2)
    void completerChosen();        // ddlb_wcr
    void zoomModified();           // sle_factor
    void printCertificate();       // cb_print
    void printerSetup();           // cb_setup
    // Where the printer setup offers to print a certificate of the kind to a
    // PDF file when the clerk has chosen none: in the application directory,
    // one file for each kind, so that one certificate does not replace the
    // other.
    static QString defaultPdfName(vemb::CertificateKind kind);
    void writeDocument();          // cb_word

    // What the preview shows (and cb_print prints, cb_word writes).
    const vemb::CertificateData &certificate() const { return m_data; }
    const vemb::CertificateContext &context() const { return m_ctx; }
    // The printer cb_print prints on (kept across prints, as chosen in the setup).
    QPrinter *printer() const { return m_printer.get(); }
    int zoom() const { return m_zoom; }
    // The date the certificates carry (today unless set).
    void setToday(const QDate &d) { m_today = d; }

    QPushButton *cb_word;
    QPushButton *cb_print;
    QPushButton *cb_setup;
    QLabel *st_2;
    QLineEdit *sle_factor;
    QLabel *st_1;
    QListWidget *lb_1;
    rt::PictureButton *p_1;
    QPushButton *cb_1;
    QComboBox *ddlb_wcr;
    QCheckBox *cbx_1;
    QRadioButton *rb_2;
    QRadioButton *rb_1;
    QGroupBox *gb_3;
    QGroupBox *gb_2;
    QGroupBox *gb_1;
    QListWidget *lb_wcdw;
    QLineEdit *sle_wcdw;
    QPrintPreviewWidget *dw_1;

private:
    void build();
    void setListOpen(bool open);
    void applyChoice(const vemb::UnitChoice &choice);
    void showUnitCertificate(const vemb::UnitSlots &slots);
    void showCompleterCertificate();
    void showData(vemb::CertificateData data);
    void printToPdfFile(const vemb::CertificateLayout &layout);
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

    std::optional<vemb::CertAchievement> m_achievement;
    vemb::CertificateContext m_ctx;
    vemb::CertificateData m_data;
    vemb::UnitSlots m_slots;
    std::unique_ptr<QPrinter> m_previewPrinter;
    std::unique_ptr<QPrinter> m_printer;
    // The PDF file name is the one the setup offered (each kind prints to
    // its own file), not one the clerk chose.
    bool m_pdfNamePreset = false;
    int m_zoom = 100;
    bool m_listOpen = false;
    QDate m_today;
};
