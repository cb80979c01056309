/*
 * Runs the certificate print window: a choice of units, completer or kind is turned into
 * certificate values that showData stores in m_data, and the preview, the printer, the PDF file
 * and the word document all take their content from there. One printer only feeds the preview; a
 * second one prints and is replaced when a setup is confirmed. The constructor builds the
 * controls, and onOpen then loads the context the certificates are made from. Printing and
 * document writing stay disabled until m_data has a row.
 */
#include "certificates/ui/w_cgzs_print.h"

#include "app/ui/w_sjcl.h"
#include "certificates/document.h"
#include "certificates/layout.h"
#include "app/appcontext.h"
#include "runtime/fileops.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/layoutunits.h"
#include "runtime/ui/picture.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <numeric>

using namespace vemb;

namespace {

// The achievement current in the achievement window the certificate
// window is opened over; nullopt when there is none or its row is not one
// of the list's.
std::optional<CertAchievement> fromAchievementWindow(QWidget *parent) {
    // Climbs from the parent itself through its ancestors, since the parent may be a widget nested
    // inside the achievement window. The nearest w_sjcl decides, even when it yields no
    // achievement.
    for (QWidget *w = parent; w; w = w->parentWidget())
        if (auto *sjcl = qobject_cast<w_sjcl *>(w))
            return currentAchievement(*sjcl->dw_sjcl, sjcl->cur_row);
    return std::nullopt;
}

QFont boldFont() {
    QFont f(QStringLiteral("宋体"), 9);
    f.setBold(true);
    return f;
}

// Returns the widget it was given, so that a control is created, named, placed and assigned in one
// expression. The coordinates are layout units, converted by unitsRect.
template <typename W>
W *placed(W *w, const char *name, int x, int y, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(rt::unitsRect(x, y, width, height));
    return w;
}

QGroupBox *captionedFrame(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h) {
    auto *g = placed(new QGroupBox(caption, parent), name, x, y, w, h);
    g->setFont(boldFont());
    g->setStyleSheet(QStringLiteral("QGroupBox { color: red; }"));
    // The framed controls are siblings of the frame, not its children, so the frame has to lie
    // beneath them or it would cover them and take their clicks.
    g->lower();
    return g;
}

} // namespace

w_cgzs_print::w_cgzs_print(QWidget *parent, rt::WindowParm parm)
    : w_cgzs_print(fromAchievementWindow(parent), parent, std::move(parm)) {}

w_cgzs_print::w_cgzs_print(std::optional<CertAchievement> achievement, QWidget *parent, rt::WindowParm parm)
    : rt::ResponseWindow(parent, std::move(parm)), m_achievement(std::move(achievement)) {
    // kindClicked shows m_slots again, so it needs a no-choice value even when onOpen stops early
    // for want of an achievement.
    m_slots = noUnitSlots(QString());
    build();
}

w_cgzs_print::~w_cgzs_print() = default;

void w_cgzs_print::build() {
    setObjectName(QStringLiteral("w_cgzs_print"));
    setWindowTitle(QStringLiteral("打印成果证书"));
    // The window ends below the preview, with the margin the preview keeps
    // at its left: no empty band below it.
    setFixedSize(rt::unitsSize(3790, 1788 + 44));
    rt::ui::background(this, palette().color(QPalette::Button));
    const rt::ui::Look bold{.bold = true};

    // The column of buttons at the right edge, the printer setup among them
    // (without it there would be no way to choose a printer).
    cb_word = rt::ui::button(this, QStringLiteral("cb_word"), QStringLiteral("生成word文档"), 3346, 484, 357, 96);
    cb_print = rt::ui::button(this, QStringLiteral("cb_print"), QStringLiteral("打印"), 3383, 260, 247, 100);
    cb_setup = rt::ui::button(this, QStringLiteral("cb_setup"), QStringLiteral("打印机设置"), 3355, 376, 302, 88);
    st_2 = rt::ui::label(this, QStringLiteral("st_2"), QStringLiteral("%"), 3365, 88, 50, 76);
    sle_factor = rt::ui::edit(this, QStringLiteral("sle_factor"), 3205, 80, 160, 76);
    sle_factor->setText(QStringLiteral("100"));
    st_1 = rt::ui::label(this, QStringLiteral("st_1"), QStringLiteral("显示比例:"), 2949, 100, 261, 68);
    lb_1 = rt::ui::listBox(this, QStringLiteral("lb_1"), 2789, 176, 494, 360);
    p_1 = placed(new rt::PictureButton(QStringLiteral("butxjt.bmp"), QStringLiteral("▼"), this), "p_1", 2487, 100, 87,
                 76);
    p_1->setFocusPolicy(Qt::NoFocus);
    p_1->setAutoDefault(false);
    cb_1 = rt::ui::button(this, QStringLiteral("cb_1"), QStringLiteral("退出"), 3387, 624, 247, 100);
    ddlb_wcr = rt::ui::dropDownList(this, QStringLiteral("ddlb_wcr"), 1595, 100, 896, 80);
    ddlb_wcr->setMaxVisibleItems(12);
    // Shares its place with sle_wcdw: kindClicked shows one of the two, depending on the kind of
    // certificate.
    ddlb_wcr->hide();
    cbx_1 = placed(new QCheckBox(QStringLiteral("全选"), this), "cbx_1", 2597, 100, 210, 76);
    cbx_1->setFont(boldFont());
    cbx_1->setStyleSheet(QStringLiteral("QCheckBox { color: blue; }"));
    rb_2 = placed(new QRadioButton(QStringLiteral("科技成果完成人证书"), this), "rb_2", 823, 120, 631, 76);
    rb_2->setFont(boldFont());
    rb_1 = placed(new QRadioButton(QStringLiteral("科技成果证书"), this), "rb_1", 233, 116, 453, 76);
    rb_1->setFont(boldFont());
    // Agrees with the Unit kind set at the end of build. setChecked does not emit clicked, so
    // kindClicked does not run from here.
    rb_1->setChecked(true);
    gb_3 = rt::ui::frame(this, QStringLiteral("gb_3"), 3328, 192, 402, 1088);
    // The captions stand above the controls they frame.
    gb_2 = captionedFrame(this, "gb_2", QStringLiteral("请选择完成单位"), 1554, 8, 1266, 196);
    gb_1 = captionedFrame(this, "gb_1", QStringLiteral("请选择打印对象"), 46, 8, 1477, 196);
    lb_wcdw = rt::ui::listBox(this, QStringLiteral("lb_wcdw"), 1595, 184, 882, 716, {}, false);
    lb_wcdw->setSelectionMode(QAbstractItemView::MultiSelection);
    sle_wcdw = rt::ui::edit(this, QStringLiteral("sle_wcdw"), 1595, 100, 887, 80);
    sle_wcdw->setReadOnly(true);

    m_previewPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // paintCertificate expects the painter origin at the paper's corner; without full page mode
    // the origin would be the corner of the printable area.
    m_previewPrinter->setFullPage(true);
    m_previewPrinter->setPageLayout(pageLayoutFor(unitCertificateLayout()));
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setFullPage(true);
    dw_1 = placed(new QPrintPreviewWidget(m_previewPrinter.get(), this), "dw_1", 50, 216, 3232, 1572);
    dw_1->setZoomMode(QPrintPreviewWidget::CustomZoom);
    dw_1->setZoomFactor(1.0);
    // Each lower() goes to the very bottom, so the stack ends up, from below, as gb_1, gb_2, gb_3,
    // dw_1 and then the other controls. The unit list reaches from 184 down to 900 while the
    // preview begins at 216, so the list must lie above the preview to be seen when open.
    dw_1->lower();
    gb_3->lower();
    gb_2->lower();
    gb_1->lower();
    lb_wcdw->raise();
    sle_wcdw->raise();
    p_1->raise();

    // Runs whenever the preview is rebuilt and reads m_data at that moment, so m_data must be set
    // before updatePreview is called.
    connect(dw_1, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        QPainter painter(printer);
        paintCertificate(painter, *printer, layoutFor(m_data.kind), m_data);
    });
    connect(p_1, &QPushButton::clicked, this, &w_cgzs_print::unitListClicked);
    connect(cbx_1, &QCheckBox::clicked, this, &w_cgzs_print::chooseAllClicked);
    connect(rb_1, &QRadioButton::clicked, this, &w_cgzs_print::kindClicked);
    connect(rb_2, &QRadioButton::clicked, this, &w_cgzs_print::kindClicked);
    // activated is emitted only for a choice by the user, so filling the list and resetting its
    // index in onOpen do not build a completer certificate.
    connect(ddlb_wcr, &QComboBox::activated, this, &w_cgzs_print::completerChosen);
    connect(sle_factor, &QLineEdit::editingFinished, this, &w_cgzs_print::zoomModified);
    connect(cb_print, &QPushButton::clicked, this, &w_cgzs_print::printCertificate);
    connect(cb_setup, &QPushButton::clicked, this, &w_cgzs_print::printerSetup);
    connect(cb_word, &QPushButton::clicked, this, &w_cgzs_print::writeDocument);
    connect(cb_1, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);

    m_data.kind = CertificateKind::Unit;
    cb_print->setEnabled(false);
    cb_word->setEnabled(false);
}

void w_cgzs_print::onOpen() {
    m_ctx = loadContext(sqlca, m_achievement);
    if (!m_ctx.achievement)
        return;   // no current achievement: the window stays empty
    for (const QString &u : m_ctx.units)
        lb_wcdw->addItem(u);

    // The completers by name in Chinese order; each item knows its completer,
    // so that namesakes stay apart.
    std::vector<size_t> order(m_ctx.completers.size());
    // Only indices are sorted; m_ctx.completers keeps its order. Names C, A, B at 0, 1, 2 are
    // listed as A, B, C carrying 1, 2, 0. Stable sorting leaves namesakes in the context's order.
    std::iota(order.begin(), order.end(), size_t(0));
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return collator.compare(m_ctx.completers[a].name, m_ctx.completers[b].name) < 0;
    });
    for (size_t i : order)
        ddlb_wcr->addItem(m_ctx.completers[i].name, QVariant::fromValue(static_cast<qulonglong>(i)));
    // The first item added to an empty combo box becomes current by itself. Going back to -1 means
    // no completer counts as chosen until the clerk picks one.
    ddlb_wcr->setCurrentIndex(-1);

    showUnitCertificate(noUnitSlots(m_ctx.achievement->item9));
}

// Shows or hides the unit list and turns the arrow to match. When the picture cannot be loaded a
// text arrow stands in, and whichever of icon and text is unused is cleared so that they never
// appear together.
void w_cgzs_print::setListOpen(bool open) {
    m_listOpen = open;
    const QString file = open ? QStringLiteral("foldmark.bmp") : QStringLiteral("butxjt.bmp");
    const QPixmap pm = rt::loadAppPicture(file);
    if (pm.isNull()) {
        p_1->setIcon(QIcon());
        p_1->setText(open ? QStringLiteral("▲") : QStringLiteral("▼"));
    } else {
        p_1->setText(QString());
        p_1->setIcon(QIcon(pm));
    }
    lb_wcdw->setVisible(open);
    if (open)
        lb_wcdw->raise();
}

void w_cgzs_print::applyChoice(const UnitChoice &choice) {
    sle_wcdw->setText(choice.text);
    // setText leaves the cursor at the end, which would scroll a long list of units to its tail;
    // this shows its beginning.
    sle_wcdw->setCursorPosition(0);
    lb_1->clear();
    lb_1->addItems(choice.chosen);
}

// Toggles the list and then takes over its selection, on opening as well as on closing. Selecting
// rows in the list does nothing by itself: text, lb_1 and certificate change only with this click.
void w_cgzs_print::unitListClicked() {
    setListOpen(!lb_wcdw->isVisible());
    std::vector<bool> selected;
    int count = 0;
    for (int i = 0; i < lb_wcdw->count(); ++i) {
        selected.push_back(lb_wcdw->item(i)->isSelected());
        count += selected.back() ? 1 : 0;
    }
    if (count > kUnitSlots) {
        rt::MessageBox(QStringLiteral("系统提示信息"), kTooManyChosen);
        // The toggle above may just have hidden the list. It is shown again so that the clerk can
        // deselect some units; the previous choice and certificate stay as they were.
        lb_wcdw->show();
        lb_wcdw->raise();
        return;
    }
    QStringList items;
    for (int i = 0; i < lb_wcdw->count(); ++i)
        items << lb_wcdw->item(i)->text();
    // Both sequences run in list order, so position i means the same unit in each: A, B, C with
    // only B selected gives false, true, false.
    const UnitChoice choice = chooseUnits(items, selected);
    applyChoice(choice);
    showUnitCertificate(slotsFor(choice, m_ctx.achievement ? m_ctx.achievement->item9 : QString()));
}

void w_cgzs_print::chooseAllClicked() {
    const bool ticked = cbx_1->isChecked();
    // The whole list counts here, not the selection: with kUnitSlots + 1 units the tick is refused
    // even when none is selected.
    if (lb_wcdw->count() > kUnitSlots) {
        rt::MessageBox(QStringLiteral("系统提示信息"), kTooManyForAll);
        // The refused click leaves the box as it was.
        const QSignalBlocker block(cbx_1);
        cbx_1->setChecked(!ticked);
        return;
    }
    QStringList items;
    for (int i = 0; i < lb_wcdw->count(); ++i)
        items << lb_wcdw->item(i)->text();
    if (ticked) {
        p_1->hide();
        // Keeps the list's own selection equal to the all-true vector below, so that a later
        // unitListClicked reads the same choice.
        lb_wcdw->selectAll();
        lb_wcdw->hide();
        m_listOpen = false;
        const UnitChoice choice = chooseUnits(items, std::vector<bool>(static_cast<size_t>(items.size()), true));
        applyChoice(choice);
        showUnitCertificate(chosenUnitSlots(choice.chosen));
    } else {
        p_1->show();
        lb_wcdw->clearSelection();
        applyChoice({});
        showUnitCertificate(noUnitSlots(m_ctx.achievement ? m_ctx.achievement->item9 : QString()));
    }
}

// Serves both radio buttons. They exclude each other, so the state of rb_1 alone tells the kind.
// The unit list is closed either way, but its selection is kept.
void w_cgzs_print::kindClicked() {
    const bool unit = rb_1->isChecked();
    gb_2->setTitle(unit ? QStringLiteral("请选择完成单位") : QStringLiteral("请选择完成人"));
    sle_wcdw->setVisible(unit);
    ddlb_wcr->setVisible(!unit);
    cbx_1->setVisible(unit);
    p_1->setVisible(unit);
    lb_wcdw->hide();
    m_listOpen = false;
    // The preview follows the kind at once, with the choice kept for it.
    if (unit)
        showUnitCertificate(m_slots);
    else
        showCompleterCertificate();
}

void w_cgzs_print::completerChosen() { showCompleterCertificate(); }

// Remembers the slots so that kindClicked can come back to them after a completer certificate; in
// that case places is m_slots itself.
void w_cgzs_print::showUnitCertificate(const UnitSlots &places) {
    m_slots = places;
    showData(unitCertificate(sqlca, m_ctx, places, today()));
}

void w_cgzs_print::showCompleterCertificate() {
    std::optional<size_t> index;
    // The row is not the completer's index, because the list is sorted: a first row carrying 1
    // means m_ctx.completers[1]. With no row chosen, index stays empty.
    if (ddlb_wcr->currentIndex() >= 0)
        index = static_cast<size_t>(ddlb_wcr->currentData().toULongLong());
    showData(completerCertificate(sqlca, m_ctx, index, today()));
}

// The order matters: updatePreview makes the preview paint, which reads m_data and uses the
// printer's page layout, so both must be in place first. A stale layout would show one kind on the
// other's page.
void w_cgzs_print::showData(CertificateData data) {
    m_data = std::move(data);
    m_previewPrinter->setPageLayout(pageLayoutFor(layoutFor(m_data.kind)));
    dw_1->updatePreview();
    cb_print->setEnabled(m_data.hasRow);
    cb_word->setEnabled(m_data.hasRow);
}

void w_cgzs_print::zoomModified() {
    bool ok = false;
    const int z = sle_factor->text().trimmed().toInt(&ok);
    // Accepts whole percentages from 10 to 400. An entry of 250 gives a factor of 2.5; 5, 12.5 or
    // letters leave m_zoom alone, and the field goes back to the last valid value.
    if (ok && z >= 10 && z <= 400)
        m_zoom = z;
    sle_factor->setText(QString::number(m_zoom));
    dw_1->setZoomMode(QPrintPreviewWidget::CustomZoom);
    dw_1->setZoomFactor(m_zoom / 100.0);
}

void w_cgzs_print::printCertificate() {
    zoomModified();
    if (!m_data.hasRow)
        return;
    // The unit certificate prints landscape; each certificate on its own
    // page size and orientation, whatever was printed before.
    const CertificateLayout &layout = layoutFor(m_data.kind);
    if (m_printer->outputFormat() == QPrinter::PdfFormat) {
        printToPdfFile(layout);
        return;
    }
    // Set for each print, since a confirmed setup may have put another printer in m_printer and
    // its dialog may have chosen another page.
    m_printer->setFullPage(true);
    m_printer->setPageLayout(pageLayoutFor(layout));
    QPainter painter;
    // begin opens the print job and end closes it; when begin fails, nothing has been painted.
    if (!painter.begin(m_printer.get())) {
        rt::MessageBox(QStringLiteral("错误"), QStringLiteral("不能打印：打印机没有准备好。"), rt::Icon::StopSign);
        return;
    }
    paintCertificate(painter, *m_printer, layout, m_data);
    painter.end();
}

void w_cgzs_print::printToPdfFile(const CertificateLayout &layout) {
    // The name the setup offered prints each kind of certificate to a file
    // of its own; a name the clerk chose is used as chosen.
    const QString target = m_pdfNamePreset ? defaultPdfName(m_data.kind) : m_printer->outputFileName();
    if (target.isEmpty()) {
        // No system printer and no file chosen in the printer setup.
        rt::MessageBox(QStringLiteral("错误"),
                       QStringLiteral("不能打印：打印机没有准备好。\n请在“打印机设置”中选择打印到文件(PDF)。"),
                       rt::Icon::StopSign);
        return;
    }
    // The file is made in memory and replaces an older one only when complete.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and its painter live in this block so that both are finished before
        // buffer.data() is read; the closing part of the PDF is written only when painting ends.
        QPdfWriter pdf(&buffer);
        // Boxes are laid out in device pixels, so the file is given the resolution of the printer
        // it stands in for.
        pdf.setResolution(m_printer->resolution());
        pdf.setTitle(m_data.kind == CertificateKind::Unit ? QStringLiteral("科学技术成果证书")
                                                          : QStringLiteral("科学技术成果完成人证书"));
        pdf.setPageLayout(pageLayoutFor(layout));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            rt::MessageBox(QStringLiteral("错误"), QStringLiteral("不能打印到文件 %1。").arg(target), rt::Icon::StopSign);
            return;
        }
        paintCertificate(painter, pdf, layout, m_data);
        painter.end();
    }
    QString why;
    if (!rt::writeFileAtomically(target, buffer.data(), &why, false)) {
        rt::MessageBox(QStringLiteral("错误"), QStringLiteral("不能打印到文件 %1：%2").arg(target, why),
                       rt::Icon::StopSign);
        return;
    }
    rt::MessageBox(QStringLiteral("系统提示信息"),
                   QStringLiteral("证书已打印到文件：%1").arg(QDir::toNativeSeparators(target)));
}

// One fixed name per kind in the application's directory: a completer certificate does not
// overwrite the unit certificate, but the next print of the same kind replaces the earlier file.
QString w_cgzs_print::defaultPdfName(CertificateKind kind) {
    return rt::joinPath(gs_apppath, kind == CertificateKind::Unit ? QStringLiteral("成果证书_完成单位.pdf")
                                                                  : QStringLiteral("成果证书_完成人.pdf"));
}

void w_cgzs_print::printerSetup() {
    // The dialog works on a printer of its own, which becomes the one that
    // cb_print prints on only when the setup is confirmed: the printer that
    // printed before is never changed in place.
    auto chosen = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QString offered;
    bool offeredPreset = false;
    if (m_printer->outputFormat() == QPrinter::NativeFormat) {
        chosen->setPrinterName(m_printer->printerName());
    } else {
        // Printing to a PDF file: offered with a file name already filled in,
        // also where there is no system printer at all.
        const QString file = m_printer->outputFileName();
        // With no file name yet, or one that was only preset, the name for the current kind is
        // offered. A name the clerk chose earlier is offered again unchanged.
        offeredPreset = file.isEmpty() || m_pdfNamePreset;
        offered = offeredPreset ? defaultPdfName(m_data.kind) : file;
        chosen->setOutputFormat(QPrinter::PdfFormat);
        chosen->setOutputFileName(offered);
    }
    chosen->setFullPage(true);
    // A new QPrinter starts with defaults, so the settings in use are copied over; otherwise
    // confirming the dialog untouched would reset copies, colour, duplex and page order.
    chosen->setPageLayout(m_printer->pageLayout());
    chosen->setCopyCount(m_printer->copyCount());
    chosen->setColorMode(m_printer->colorMode());
    chosen->setDuplex(m_printer->duplex());
    chosen->setPageOrder(m_printer->pageOrder());
    QPrintDialog dialog(chosen.get(), this);
    dialog.setObjectName(QStringLiteral("printer_setup"));
    dialog.setWindowTitle(QStringLiteral("打印机设置"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // A setup prints nothing: its button confirms the choice.
    for (auto *box : dialog.findChildren<QDialogButtonBox *>())
        if (QPushButton *ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("确定"));
    if (dialog.exec() == QDialog::Accepted) {
        // The name offered kept as it was stays the program's own choice.
        const bool preset = offeredPreset && chosen->outputFormat() == QPrinter::PdfFormat &&
                            chosen->outputFileName() == offered;
        // Only the pointer moves, the QPrinter object stays where it is, so the dialog's reference
        // to it holds. When the dialog is cancelled, chosen is dropped and m_printer keeps its
        // settings.
        m_printer = std::move(chosen);
        // While this is true, printToPdfFile picks the name by kind at each print. Once the clerk
        // types another name it turns false, and that one file serves both kinds.
        m_pdfNamePreset = preset;
    }
    zoomModified();
}

void w_cgzs_print::writeDocument() {
    if (!m_data.hasRow)
        return;
    QString err;
    const std::optional<QString> path = writeCertificateDocument(gs_apppath, m_data, &err);
    if (!path) {
        rt::MessageBox(QStringLiteral("错误"), err, rt::Icon::StopSign);
        return;
    }
    // The document is already written at this point, so a failed opening is only a warning and
    // names the path where the file can be found.
    if (!openDocument(*path))
        rt::MessageBox(QStringLiteral("错误"),
                       QStringLiteral("不能启动Word!文档已存入 %1，请用文字处理程序打开它。").arg(*path),
                       rt::Icon::Exclamation);
}
