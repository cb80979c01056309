// The certificate window on screen (offscreen), opened over the achievement
// window's stand-in and driven as the user drives it; printed to PDF and
// read back with poppler's pdftotext and pdfinfo.

#include "app/ui/standins.h"
#include "app/ui/w_main.h"
#include "app/ui/w_sjcl.h"
#include "certificates/document.h"
#include "certificates/ui/certificatewindows.h"
#include "certificates/ui/w_cgzs_print.h"
#include "certificates_support.h"
#include "app/appcontext.h"
#include "runtime/fileops.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/layoutunits.h"
#include "runtime/ui/picture.h"
#include "runtime/ui/windows.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "support/lifetime.h"
#include "support/mouse.h"
#include "support/scriptedboxes.h"
#include "support/wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QDialogButtonBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString runTool(const QString &tool, const QStringList &args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("(%1 failed: %2)").arg(tool, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "Page size: 841.89 x 595.28 pts (A4)" as the width and height in points.
QSizeF pageSize(const QString &pdf) {
    const QString info = runTool(u"pdfinfo"_qs, {pdf});
    for (const QString &line : info.split(u'\n'))
        if (line.startsWith(u"Page size:"_qs)) {
            const QStringList f = line.mid(10).simplified().split(u' ');
            if (f.size() >= 3)
                return {f[0].toDouble(), f[2].toDouble()};
        }
    return {};
}

// The text of a PDF as pdftotext gives it, without blanks and line ends.
QString pdfText(const QString &pdf) {
    return runTool(u"pdftotext"_qs, {u"-layout"_qs, pdf, u"-"_qs}).simplified().remove(u' ');
}

// A click where a person clicks: in the middle of the control as drawn.
void clickOn(QWidget *w) {
    ASSERT_TRUE(w->isVisible()) << qPrintable(w->objectName());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The warnings Qt writes to standard error while a test runs.
class QtWarnings {
public:
    QtWarnings() {
        s_seen = &m_seen;
        m_previous = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &, const QString &m) {
            if (t != QtDebugMsg && t != QtInfoMsg && s_seen)
                *s_seen << m;
        });
    }
    ~QtWarnings() {
        qInstallMessageHandler(m_previous);
        s_seen = nullptr;
    }
    QStringList about(const QString &word) const { return m_seen.filter(word); }

private:
    static inline QStringList *s_seen = nullptr;
    QStringList m_seen;
    QtMessageHandler m_previous = nullptr;
};

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        ASSERT_TRUE(out.isValid());
        vemb::registerCertificateWindows();
        previousOpener = vemb::setDocumentOpener([this](const QString &p) {
            openedDocuments << p;
            return openerAnswers;
        });
        ctest::ownUnit(sqlca, "110", "北京市科学技术委员会");
        ctest::regions(sqlca, {{"110", "北京市"}}, {});
        // Six completing units besides the first: seven in the list.
        ctest::achievement(sqlca, "2026000001", "110", "第一完成单位", "新型材料的研制", nullptr);
        const char *units[] = {"单位甲", "单位乙", "单位丙", "单位丁", "单位戊", "单位己"};
        for (int i = 0; i < 6; ++i)
            ctest::unit(sqlca, "2026000001", "110", i + 1, units[i]);
        ctest::completer(sqlca, "2026000001", "110", 1, "王伟", "第一完成单位");
        ctest::completer(sqlca, "2026000001", "110", 2, "李娜", nullptr);
        ctest::completer(sqlca, "2026000001", "110", 5, "王伟", "单位乙");
        // Five units besides the first: six in the list.
        ctest::achievement(sqlca, "2026000002", "110", "另一单位", "另一成果", "京科成-02");
        for (int i = 0; i < 5; ++i)
            ctest::unit(sqlca, "2026000002", "110", i + 1, units[i]);
    }
    void TearDown() override { vemb::setDocumentOpener(previousOpener); }

    std::unique_ptr<w_cgzs_print> open(const char *item4) {
        vemb::CertAchievement a{QString::fromLatin1(item4), u"110"_qs, QString(), QString(), QString()};
        sqlca.select(u"select item_9, item_3, item_120 from vemb where item_4 = ? and item_dqdm = '110'"_qs, {a.item4},
                     [&](const QSqlRecord &r) {
                         a.item9 = r.value(0).toString();
                         a.item3 = r.value(1).toString();
                         a.item120 = r.value(2).isNull() ? QString() : r.value(2).toString();
                         return false;
                     });
        auto w = std::make_unique<w_cgzs_print>(a);
        w->setToday(QDate(2026, 3, 5));
        w->show();
        QApplication::processEvents();
        return w;
    }
    static void select(w_cgzs_print &w, std::initializer_list<int> rows) {
        for (int r : rows)
            w.lb_wcdw->item(r)->setSelected(true);
    }
    static QString place(const w_cgzs_print &w, int n) {
        return w.certificate().value(QStringLiteral("wcdw%1").arg(n));
    }
    static int indexOfSeq(const w_cgzs_print &w, int seq) {
        for (int i = 0; i < w.ddlb_wcr->count(); ++i) {
            const size_t c = w.ddlb_wcr->itemData(i).toULongLong();
            if (w.context().completers[c].seq == seq)
                return i;
        }
        return -1;
    }
    static void choose(w_cgzs_print &w, int index) {
        w.ddlb_wcr->setCurrentIndex(index);
        emit w.ddlb_wcr->activated(index);
    }
    QString printToPdf(w_cgzs_print &w, const QString &name) {
        const QString pdf = out.filePath(name);
        w.printer()->setOutputFormat(QPrinter::PdfFormat);
        w.printer()->setOutputFileName(pdf);
        w.cb_print->click();
        return pdf;
    }

    // The printer setup, as the clerk goes through it: print to a PDF file,
    // the offered name replaced by `pdf` (kept when empty), confirmed with a
    // click.
    struct Setup {
        QString offered, button, dialogTitle;
        bool toFile = false;
    };
    Setup setUp(w_cgzs_print &w, const QString &pdf) {
        Setup seen;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            seen.dialogTitle = d->windowTitle();
            auto *printers = d->findChild<QComboBox *>(u"printers"_qs);
            ASSERT_TRUE(printers);
            for (int i = 0; i < printers->count(); ++i)
                if (printers->itemText(i).contains(u"PDF"_qs))
                    printers->setCurrentIndex(i);
            seen.toFile = printers->currentText().contains(u"PDF"_qs);
            auto *file = d->findChild<QLineEdit *>(u"filename"_qs);
            ASSERT_TRUE(file);
            seen.offered = file->text();
            if (!pdf.isEmpty())
                file->setText(pdf);
            QPushButton *ok = nullptr;
            for (auto *box : d->findChildren<QDialogButtonBox *>())
                if (box->button(QDialogButtonBox::Ok))
                    ok = box->button(QDialogButtonBox::Ok);
            ASSERT_TRUE(ok);
            seen.button = ok->text();
            clickOn(ok);
            if (QApplication::activeModalWidget() == d)
                d->reject();   // the click did not confirm: end the test's wait
        });
        clickOn(w.cb_setup);
        return seen;
    }

    vtest::TempInstallation inst;
    vtest::ScriptedBoxes boxes;
    QTemporaryDir out;
    QStringList openedDocuments;
    bool openerAnswers = true;
    vemb::DocumentOpener previousOpener;
};

TEST_F(Window, OpensOverTheAchievementWindowsCurrentRow) {
    w_sjcl list;
    list.show();
    QApplication::processEvents();
    ASSERT_EQ(list.dw_sjcl->RowCount(), 2);
    list.dw_sjcl->SetRow(2);
    QString title, firstUnit;
    bool printable = false;
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<w_cgzs_print *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        // The window reads its data once it is shown.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->lb_wcdw->count() > 0; }, 5000));
        title = w->windowTitle();
        firstUnit = w->lb_wcdw->count() ? w->lb_wcdw->item(0)->text() : QString();
        printable = w->cb_print->isEnabled() && w->cb_word->isEnabled();
        w->cb_1->click();
    });
    list.cb_zs->click();
    EXPECT_EQ(list.cur_row, 2);
    EXPECT_EQ(title, u"打印成果证书"_qs);
    EXPECT_EQ(firstUnit, u"另一单位"_qs);
    EXPECT_TRUE(printable);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Window, TheAchievementListShowsItsColumnsWithoutScrollingWhereTheScreenHasRoom) {
    w_sjcl list;
    list.show();
    QApplication::processEvents();
    QTableView *grid = list.dw_sjcl->grid();
    ASSERT_TRUE(grid);
    // Every column in sight, or the window as wide as the screen lets it be.
    const int room = list.screen()->availableGeometry().width() - 40;
    EXPECT_TRUE(grid->horizontalScrollBar()->maximum() == 0 || list.frameGeometry().width() >= room - 5)
        << "list " << grid->horizontalHeader()->length() << " viewport " << grid->viewport()->width() << " window "
        << list.frameGeometry().width() << " screen room " << room;
    EXPECT_LE(list.frameGeometry().width(), room + 40);
}

// Chosen from the frame's menu, the achievement list stands inside the
// frame's client area, clear of its bars and edges, at the frame's own size
// (as a screen of 1280 by 1024 holds it; the test screen is narrower) and
// in a frame narrower than the list's columns; it is closed there with a
// click on its exit button.
TEST_F(Window, FromTheFramesMenuTheAchievementListOpensInsideTheClientArea) {
    vemb::registerStandInWindows();
    const std::optional<vemb::UnitLevel> usertype = gs_usertype;
    gs_usertype = vemb::UnitLevel::ManagementAgency;   // registered: the frame opens no registration
    for (const QSize size : {rt::unitsSize(3721, 2720), QSize(760, 600)}) {
        SCOPED_TRACE(size.width());
        auto *frame = new w_main(std::nullopt);
        frame->show();
        QApplication::processEvents();
        frame->resize(size);
        QApplication::processEvents();
        const QRect client(frame->centralWidget()->mapToGlobal(QPoint(0, 0)), frame->centralWidget()->size());
        QRect opened;
        int columns = 0;
        QString exit = QStringLiteral("the list did not open");
        QTimer::singleShot(0, [&] {
            auto *list = qobject_cast<w_sjcl *>(QApplication::activeModalWidget());
            if (!list)
                return;
            // The list fits itself to its columns once it has read them.
            (void)QTest::qWaitFor([&] { return list->dw_sjcl->RowCount() > 0; }, 5000);
            QApplication::processEvents();
            opened = list->frameGeometry();
            columns = list->dw_sjcl->grid()->horizontalHeader()->length();
            exit = vtest::mouseClickButton(list->cb_1);
        });
        frame->choose(QStringLiteral("m_sjcl_outcome"));
        EXPECT_EQ(exit, QString());
        EXPECT_TRUE(client.contains(opened))
            << "list " << opened.left() << "," << opened.top() << " " << opened.width() << "x" << opened.height()
            << " client " << client.left() << "," << client.top() << " " << client.width() << "x"
            << client.height() << " columns " << columns;
        frame->close();
        QApplication::processEvents();
    }
    gs_usertype = usertype;
}

TEST_F(Window, WithoutACurrentAchievementItOpensEmptyWithPrintAndDocumentDisabled) {
    ctest::run(sqlca, "delete from vemb");
    w_sjcl list;
    list.show();
    QApplication::processEvents();
    EXPECT_EQ(list.cur_row, 0);
    w_cgzs_print w(std::nullopt, &list);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.lb_wcdw->count(), 0);
    EXPECT_EQ(w.ddlb_wcr->count(), 0);
    EXPECT_EQ(w.sle_wcdw->text(), u""_qs);
    EXPECT_FALSE(w.certificate().hasRow);
    EXPECT_FALSE(w.cb_print->isEnabled());
    EXPECT_FALSE(w.cb_word->isEnabled());
    // The controls still work on the empty values.
    w.p_1->click();
    w.p_1->click();
    w.rb_2->click();
    EXPECT_FALSE(w.cb_print->isEnabled());
    EXPECT_EQ(boxes.count(), 0);
}

// The zoom field's labels are drawn as ordinary text, not greyed as if the
// field were disabled.
// At its own size the window ends just below its lowest part, the preview,
// for both certificates: in a picture of it no strip of bare background
// wider than a margin runs across its bottom, and every shown control lies
// whole inside it.
TEST_F(Window, NoEmptyBandRunsBelowItsParts) {
    auto w = open("2026000001");
    for (QRadioButton *kind : {w->rb_2, w->rb_1}) {
        SCOPED_TRACE(qPrintable(kind->text()));
        ASSERT_EQ(vtest::mouseClickButton(kind), QString());
        ASSERT_TRUE(kind->isChecked());
        const QImage shot = w->grab().toImage();
        const QRgb background = w->palette().color(QPalette::Window).rgb();
        int bare = 0;   // rows of bare background at the bottom
        for (int y = shot.height() - 1; y >= 0; --y) {
            bool plain = true;
            for (int x = 0; x < shot.width() && plain; ++x)
                plain = shot.pixel(x, y) == background;
            if (!plain)
                break;
            ++bare;
        }
        EXPECT_LE(bare, 16) << "an empty band " << bare << " pixels high below the window's parts";
        EXPECT_EQ(w->dw_1->size(), rt::unitsSize(3232, 1572));
        EXPECT_EQ(vtest::unreachable(w->dw_1, w->dw_1->rect().center()), QString());
        for (QWidget *c : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (c->isVisible()) {
                EXPECT_TRUE(w->rect().contains(c->geometry())) << qPrintable(c->objectName());
            }
    }
    EXPECT_EQ(vtest::mouseClickButton(w->cb_1), QString());
    EXPECT_FALSE(w->isVisible());
}

TEST_F(Window, TheZoomLabelsAreDrawnAsOrdinaryText) {
    auto w = open("2026000001");
    for (QLabel *l : {w->st_1, w->st_2}) {
        SCOPED_TRACE(qPrintable(l->text()));
        EXPECT_TRUE(l->isEnabled());
        const QImage img = l->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                darkest = std::min(darkest, qGray(img.pixel(x, y)));
        EXPECT_LT(darkest, 60) << "the text is drawn grey";
    }
    EXPECT_TRUE(w->sle_factor->isEnabled());
}

TEST_F(Window, UnitChoiceFollowsTheListAndRefusesMoreThanSix) {
    auto w = open("2026000001");
    ASSERT_EQ(w->lb_wcdw->count(), 7);
    EXPECT_TRUE(w->cb_setup->isVisible());
    // Opening: the first unit alone.
    EXPECT_EQ(place(*w, 1), u"第一完成单位"_qs);
    EXPECT_EQ(place(*w, 2), u""_qs);
    EXPECT_TRUE(w->cb_print->isEnabled());

    // Two units chosen from the bottom up fill the places in list order.
    w->p_1->click();
    EXPECT_TRUE(w->lb_wcdw->isVisible());
    select(*w, {5, 2});
    w->p_1->click();
    EXPECT_FALSE(w->lb_wcdw->isVisible());
    EXPECT_EQ(w->sle_wcdw->text(), u"单位乙;单位戊"_qs);
    EXPECT_EQ(w->lb_1->count(), 2);
    EXPECT_EQ(place(*w, 1), u"单位乙"_qs);
    EXPECT_EQ(place(*w, 2), u"单位戊"_qs);
    EXPECT_EQ(place(*w, 3), u""_qs);

    // Six: accepted, the sixth in list order in place 6.
    w->p_1->click();
    select(*w, {0, 1, 3, 6});
    w->p_1->click();
    EXPECT_EQ(place(*w, 1), u"第一完成单位"_qs);
    EXPECT_EQ(place(*w, 6), u"单位己"_qs);
    EXPECT_EQ(boxes.count(), 0);

    // Seven: refused, the list open again, the preview unchanged.
    w->p_1->click();
    select(*w, {4});
    w->p_1->click();
    EXPECT_EQ(boxes.lastTitle(), u"系统提示信息"_qs);
    EXPECT_EQ(boxes.lastText(), u"完成单位的选择一次不得超过6个"_qs);
    EXPECT_TRUE(w->lb_wcdw->isVisible());
    EXPECT_EQ(place(*w, 6), u"单位己"_qs);
    EXPECT_EQ(w->lb_1->count(), 6);

    // "全选" with seven units: refused on ticking, and the box goes back.
    boxes.clear();
    w->cbx_1->click();
    EXPECT_EQ(boxes.lastText(), u"成果完成单位总计超过6个，不能进行全选"_qs);
    EXPECT_FALSE(w->cbx_1->isChecked());
    EXPECT_EQ(place(*w, 6), u"单位己"_qs);
}

TEST_F(Window, ChooseAllTakesSixUnitsAndUntickingClearsTheChoice) {
    auto w = open("2026000002");
    ASSERT_EQ(w->lb_wcdw->count(), 6);
    w->cbx_1->click();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(w->cbx_1->isChecked());
    EXPECT_FALSE(w->p_1->isVisible());
    EXPECT_EQ(w->sle_wcdw->text(), u"另一单位;单位甲;单位乙;单位丙;单位丁;单位戊"_qs);
    EXPECT_EQ(place(*w, 6), u"单位戊"_qs);

    w->cbx_1->click();
    EXPECT_FALSE(w->cbx_1->isChecked());
    EXPECT_TRUE(w->p_1->isVisible());
    EXPECT_EQ(w->lb_wcdw->selectedItems().size(), 0);
    EXPECT_EQ(w->sle_wcdw->text(), u""_qs);
    EXPECT_EQ(w->lb_1->count(), 0);
    EXPECT_EQ(place(*w, 1), u"另一单位"_qs);
    EXPECT_EQ(place(*w, 2), u""_qs);
}

TEST_F(Window, EachNamesakeGetsHisOwnCertificate) {
    auto w = open("2026000001");
    w->rb_2->click();
    EXPECT_EQ(w->gb_2->title(), u"请选择完成人"_qs);
    EXPECT_TRUE(w->ddlb_wcr->isVisible());
    EXPECT_FALSE(w->sle_wcdw->isVisible());
    EXPECT_FALSE(w->cbx_1->isVisible());
    ASSERT_EQ(w->ddlb_wcr->count(), 3);
    // Nothing chosen yet: nothing to print.
    EXPECT_FALSE(w->certificate().hasRow);
    EXPECT_FALSE(w->cb_print->isEnabled());
    EXPECT_FALSE(w->cb_word->isEnabled());

    for (int seq : {5, 1, 2}) {
        SCOPED_TRACE(seq);
        choose(*w, indexOfSeq(*w, seq));
        ASSERT_TRUE(w->certificate().hasRow);
        EXPECT_EQ(w->certificate().value(u"vitem_187"_qs), QString::number(seq));
        EXPECT_EQ(w->certificate().value(u"vmax"_qs), u"3"_qs);
        EXPECT_TRUE(w->cb_print->isEnabled());
    }
    EXPECT_EQ(w->certificate().value(u"vitem_180"_qs), u"李娜"_qs);

    // Back to the unit certificate and again: each shows its choice at once.
    w->rb_1->click();
    EXPECT_EQ(w->certificate().kind, vemb::CertificateKind::Unit);
    EXPECT_TRUE(w->certificate().hasRow);
    w->rb_2->click();
    EXPECT_EQ(w->certificate().value(u"vitem_180"_qs), u"李娜"_qs);
}

TEST_F(Window, ZoomTakesWholeNumbersFrom10To400) {
    auto w = open("2026000001");
    struct Case {
        const char *typed;
        int zoom;
    };
    const Case cases[] = {{"50", 50}, {"abc", 50}, {"", 50}, {"9", 50},  {"401", 50},
                          {"400", 400}, {" 10 ", 10}, {"-20", 10}, {"1e2", 10}, {"100", 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        w->sle_factor->setText(QString::fromUtf8(c.typed));
        emit w->sle_factor->editingFinished();
        EXPECT_EQ(w->zoom(), c.zoom);
        EXPECT_EQ(w->sle_factor->text(), QString::number(c.zoom));
        EXPECT_DOUBLE_EQ(w->dw_1->zoomFactor(), c.zoom / 100.0);
    }
}

TEST_F(Window, ThePrinterSetupIsReachableAndACancelledOneStillAppliesTheZoom) {
    auto w = open("2026000001");
    EXPECT_TRUE(w->cb_setup->isVisible());
    EXPECT_TRUE(w->cb_setup->isEnabled());
    w->sle_factor->setText(u"60"_qs);   // typed, not yet committed
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        shown = dialog && dialog != w.get();
        if (auto *d = qobject_cast<QDialog *>(dialog))
            d->reject();
    });
    w->cb_setup->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(w->zoom(), 60);
    EXPECT_DOUBLE_EQ(w->dw_1->zoomFactor(), 0.6);
}

TEST_F(Window, PrintsTheUnitCertificateLandscapeAndTheCompleterCertificateOnItsOwnPage) {
    auto w = open("2026000001");
    w->p_1->click();
    select(*w, {1, 2});
    w->p_1->click();
    const QString unitPdf = printToPdf(*w, u"unit.pdf"_qs);
    ASSERT_TRUE(QFileInfo::exists(unitPdf));
    const QString unitText = runTool(u"pdftotext"_qs, {u"-layout"_qs, unitPdf, u"-"_qs}).simplified().remove(u' ');
    for (const char *t : {"科学技术成果证书", "登记号", "经审查核实", "新型材料的研制", "被确认为北京市科学技术成果",
                          "完成单位:", "单位甲", "单位乙", "发证机关:", "北京市科学技术委员会", "发证日期:", "2026年",
                          "3月", "5日"})
        EXPECT_TRUE(unitText.contains(QString::fromUtf8(t))) << t << "\n" << qPrintable(unitText);
    EXPECT_FALSE(unitText.contains(u"第一完成单位"_qs));
    const QSizeF a4 = pageSize(unitPdf);
    EXPECT_NEAR(a4.width(), 841.9, 1.0);   // A4 landscape
    EXPECT_NEAR(a4.height(), 595.3, 1.0);

    // The completer certificate right after: its own page, not the unit's.
    w->rb_2->click();
    choose(*w, indexOfSeq(*w, 5));
    const QString personPdf = printToPdf(*w, u"person.pdf"_qs);
    const QString personText = runTool(u"pdftotext"_qs, {personPdf, u"-"_qs}).simplified().remove(u' ');
    for (const char *t : {"王伟", "你参加完成的科技成", "果，经审查核实被确认为：", "北京市", "科学技术成果，特发此证。",
                          "成果名称:", "新型材料的研制", "完成单位:", "第一完成单位", "主要完成人:", "为第", "5",
                          "主要完成人共", "3", "发证机关:", "北京市科学技术委员会", "发证日期:"})
        EXPECT_TRUE(personText.contains(QString::fromUtf8(t))) << t << "\n" << qPrintable(personText);
    const QSizeF a5 = pageSize(personPdf);
    EXPECT_NEAR(a5.width(), 595.3, 1.0);   // A5 landscape
    EXPECT_NEAR(a5.height(), 419.5, 1.0);

    // Twice: two prints, no question; each says where its file went.
    EXPECT_EQ(boxes.texts(), QStringList({u"证书已打印到文件：%1"_qs.arg(QDir::toNativeSeparators(unitPdf)),
                                          u"证书已打印到文件：%1"_qs.arg(QDir::toNativeSeparators(personPdf))}));
    EXPECT_EQ(boxes.lastTitle(), u"系统提示信息"_qs);
}

TEST_F(Window, WritesBothDocumentsAndOpensThemOnTheDesktop) {
    // A fresh installation comes with both templates.
    EXPECT_TRUE(QFileInfo::exists(inst.path(u"wcdwzs.docx"_qs)));
    EXPECT_TRUE(QFileInfo::exists(inst.path(u"wcrzs.docx"_qs)));
    auto w = open("2026000001");
    w->cb_word->click();
    ASSERT_EQ(openedDocuments.size(), 1);
    const QString unitDoc = rt::joinPath(gs_apppath, u"wcdwzs1.docx"_qs);
    EXPECT_EQ(openedDocuments[0], unitDoc);
    auto texts = vemb::bookmarkTexts(vtest::readFile(unitDoc));
    ASSERT_TRUE(texts);
    ASSERT_EQ(texts->size(), 12u);
    auto text = [&](const char *name) {
        for (const auto &[n, v] : *texts)
            if (n == QString::fromLatin1(name))
                return v;
        return u"(missing)"_qs;
    };
    EXPECT_EQ(text("wcdw1"), u"第一完成单位"_qs);   // the first unit alone
    EXPECT_EQ(text("wcdw2"), u""_qs);
    EXPECT_EQ(text("vitem_120"), u""_qs);          // a null number
    EXPECT_EQ(text("month"), u"3"_qs);

    w->rb_2->click();
    choose(*w, indexOfSeq(*w, 2));
    openerAnswers = false;   // no application for the document
    w->cb_word->click();
    const QString personDoc = rt::joinPath(gs_apppath, u"wcrzs1.docx"_qs);
    ASSERT_EQ(openedDocuments.size(), 2);
    EXPECT_EQ(openedDocuments[1], personDoc);
    EXPECT_EQ(boxes.lastTitle(), u"错误"_qs);
    EXPECT_TRUE(boxes.lastText().startsWith(u"不能启动Word!"_qs)) << qPrintable(boxes.lastText());
    texts = vemb::bookmarkTexts(vtest::readFile(personDoc));
    ASSERT_TRUE(texts);
    EXPECT_EQ(text("vitem_180"), u"李娜"_qs);
    EXPECT_EQ(text("vitem_187"), u"2"_qs);
    EXPECT_EQ(text("item_185"), u""_qs);   // a null work unit

    // A missing template: reported, nothing opened, the older document kept.
    const QByteArray older = vtest::readFile(personDoc);
    ASSERT_TRUE(QFile::remove(rt::joinPath(gs_apppath, u"wcrzs.docx"_qs)));
    boxes.clear();
    w->cb_word->click();
    EXPECT_EQ(boxes.lastTitle(), u"错误"_qs);
    EXPECT_TRUE(boxes.lastText().contains(u"wcrzs.docx"_qs)) << qPrintable(boxes.lastText());
    EXPECT_EQ(openedDocuments.size(), 2);
    EXPECT_EQ(vtest::readFile(personDoc), older);
}

// Closing with the cursor in the zoom field once would have run its
// editingFinished on the half-destroyed window: each window goes away on
// screen from each of its controls.
TEST_F(Window, EveryWindowGoesAwayOnScreenWhereverTheCursorIs) {
    EXPECT_GT(vtest::destroyOnScreenFromEachControl([&]() -> std::unique_ptr<QWidget> {
                  auto w = open("2026000001");
                  select(*w, {0, 1});
                  return w;
              }),
              0);
    EXPECT_GT(vtest::destroyOnScreenFromEachControl([]() -> std::unique_ptr<QWidget> {
                  auto w = std::make_unique<w_sjcl>();
                  w->show();
                  QApplication::processEvents();
                  return w;
              }),
              0);
}

// Six completing units, the first among them again: six items, 全选 takes them.
TEST_F(Window, TheFirstUnitAmongTheCompletingUnitsIsListedOnceAndChooseAllTakesSix) {
    ctest::achievement(sqlca, "2026000003", "110", "单位甲", "第三个成果", nullptr);
    const char *units[] = {"单位甲", "单位乙", "单位丙", "单位丁", "单位戊", "单位己"};
    for (int i = 0; i < 6; ++i)
        ctest::unit(sqlca, "2026000003", "110", i + 1, units[i]);
    auto w = open("2026000003");
    ASSERT_EQ(w->lb_wcdw->count(), 6);
    clickOn(w->cbx_1);
    EXPECT_EQ(boxes.count(), 0) << qPrintable(boxes.lastText());
    EXPECT_TRUE(w->cbx_1->isChecked());
    EXPECT_EQ(w->sle_wcdw->text(), u"单位甲;单位乙;单位丙;单位丁;单位戊;单位己"_qs);
    EXPECT_EQ(place(*w, 1), u"单位甲"_qs);
    EXPECT_EQ(place(*w, 6), u"单位己"_qs);
}

// A desk without a system printer: the printer setup offers a PDF file, its
// button confirms, and 打印 writes the certificate there; again for the
// completer certificate into another file.
TEST_F(Window, WithoutASystemPrinterTheSetupPrintsBothCertificatesToAPdfFile) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this desk has a system printer";
    const QtWarnings warnings;
    auto w = open("2026000001");

    // Nothing chosen yet: the printer is not ready, and nothing is written.
    clickOn(w->cb_print);
    EXPECT_EQ(boxes.lastTitle(), u"错误"_qs);
    EXPECT_TRUE(boxes.lastText().startsWith(u"不能打印：打印机没有准备好。"_qs)) << qPrintable(boxes.lastText());
    EXPECT_TRUE(boxes.lastText().contains(u"打印机设置"_qs));
    EXPECT_FALSE(QFileInfo::exists(w_cgzs_print::defaultPdfName(vemb::CertificateKind::Unit)));


    w->p_1->click();
    select(*w, {1, 2});
    w->p_1->click();
    const QString unitPdf = out.filePath(u"单位证书.pdf"_qs);
    const Setup first = setUp(*w, unitPdf);
    EXPECT_EQ(first.dialogTitle, u"打印机设置"_qs);
    EXPECT_TRUE(first.toFile);
    EXPECT_EQ(first.offered, w_cgzs_print::defaultPdfName(vemb::CertificateKind::Unit));
    EXPECT_EQ(first.button, u"确定"_qs);
    EXPECT_EQ(w->printer()->outputFileName(), unitPdf);
    boxes.clear();
    clickOn(w->cb_print);
    // The clerk is told where the certificate went.
    EXPECT_EQ(boxes.texts(), QStringList(u"证书已打印到文件：%1"_qs.arg(QDir::toNativeSeparators(unitPdf))));
    EXPECT_EQ(boxes.lastTitle(), u"系统提示信息"_qs);
    ASSERT_TRUE(QFileInfo::exists(unitPdf));
    const QString unitText = pdfText(unitPdf);
    for (const char *t : {"科学技术成果证书", "经审查核实", "新型材料的研制", "被确认为北京市科学技术成果",
                          "单位甲", "单位乙", "北京市科学技术委员会", "2026年", "3月", "5日"})
        EXPECT_TRUE(unitText.contains(QString::fromUtf8(t))) << t << "\n" << qPrintable(unitText);
    EXPECT_NEAR(pageSize(unitPdf).width(), 841.9, 1.0);

    // The completer certificate, after a second setup that keeps the file
    // chosen before on offer.
    w->rb_2->click();
    choose(*w, indexOfSeq(*w, 5));
    const QString personPdf = out.filePath(u"完成人证书.pdf"_qs);
    const Setup second = setUp(*w, personPdf);
    EXPECT_EQ(second.offered, unitPdf);
    boxes.clear();
    clickOn(w->cb_print);
    EXPECT_EQ(boxes.texts(), QStringList(u"证书已打印到文件：%1"_qs.arg(QDir::toNativeSeparators(personPdf))));
    EXPECT_EQ(boxes.lastTitle(), u"系统提示信息"_qs);
    ASSERT_TRUE(QFileInfo::exists(personPdf));
    const QString personText = pdfText(personPdf);
    for (const char *t : {"王伟", "新型材料的研制", "第一完成单位", "主要完成人共", "北京市科学技术委员会", "发证日期:"})
        EXPECT_TRUE(personText.contains(QString::fromUtf8(t))) << t << "\n" << qPrintable(personText);
    EXPECT_NEAR(pageSize(personPdf).width(), 595.3, 1.0);
    // The unit certificate's file is left as it was.
    EXPECT_TRUE(pdfText(unitPdf).contains(u"单位乙"_qs));

    // A cancelled setup keeps the printer chosen before.
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
    clickOn(w->cb_setup);
    EXPECT_EQ(w->printer()->outputFileName(), personPdf);

    EXPECT_TRUE(warnings.about(u"QPrinter"_qs).isEmpty()) << qPrintable(warnings.about(u"QPrinter"_qs).join(u'\n'));
    EXPECT_TRUE(warnings.about(u"QPainter"_qs).isEmpty()) << qPrintable(warnings.about(u"QPainter"_qs).join(u'\n'));
}

// The file name the setup offers, kept: each kind of certificate goes to a
// file of its own in the application directory, so the completer
// certificate does not replace the unit certificate printed before; the
// clerk is told each file.
TEST_F(Window, TheOfferedPdfNameKeepsEachKindOfCertificateInAFileOfItsOwn) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this desk has a system printer";
    auto w = open("2026000001");
    const QString unitPdf = w_cgzs_print::defaultPdfName(vemb::CertificateKind::Unit);
    const QString personPdf = w_cgzs_print::defaultPdfName(vemb::CertificateKind::Completer);
    EXPECT_NE(unitPdf, personPdf);
    for (const QString &f : {unitPdf, personPdf}) {
        EXPECT_TRUE(QFileInfo(f).fileName().startsWith(u"成果证书"_qs)) << qPrintable(f);
        EXPECT_TRUE(f.endsWith(u".pdf"_qs)) << qPrintable(f);
    }

    w->p_1->click();
    select(*w, {1, 2});
    w->p_1->click();
    EXPECT_EQ(setUp(*w, QString()).offered, unitPdf);
    boxes.clear();
    clickOn(w->cb_print);
    EXPECT_EQ(boxes.texts(), QStringList(u"证书已打印到文件：%1"_qs.arg(QDir::toNativeSeparators(unitPdf))));
    ASSERT_TRUE(QFileInfo::exists(unitPdf));

    w->rb_2->click();
    choose(*w, indexOfSeq(*w, 5));
    boxes.clear();
    clickOn(w->cb_print);
    EXPECT_EQ(boxes.texts(), QStringList(u"证书已打印到文件：%1"_qs.arg(QDir::toNativeSeparators(personPdf))));
    EXPECT_EQ(boxes.lastTitle(), u"系统提示信息"_qs);
    ASSERT_TRUE(QFileInfo::exists(personPdf));
    EXPECT_TRUE(pdfText(personPdf).contains(u"王伟"_qs));
    // The unit certificate is still there as printed.
    EXPECT_TRUE(pdfText(unitPdf).contains(u"单位乙"_qs));
    EXPECT_FALSE(pdfText(unitPdf).contains(u"王伟"_qs));

    // A second setup offers the current kind's file again.
    QString offered;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        if (auto *file = d->findChild<QLineEdit *>(u"filename"_qs))
            offered = file->text();
        d->reject();
    });
    clickOn(w->cb_setup);
    EXPECT_EQ(offered, personPdf);
}

} // namespace
