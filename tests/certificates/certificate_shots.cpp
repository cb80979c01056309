// The certificate window under a real X server, for looking at by eye
// (tools/certificate-shots): an achievement picked in the achievement
// window's stand-in, both certificates previewed, printed to PDF and
// written as documents; then again for an achievement with six completing
// units, a title of 70 characters and the longest names.  Message boxes are answered with their first button
// and written to standard output.  Not part of the test run.

#include "app/ui/w_sjcl.h"
#include "certificates/document.h"
#include "certificates/ui/certificatewindows.h"
#include "certificates/ui/w_cgzs_print.h"
#include "certificates_support.h"
#include "runtime/messagebox.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/picture.h"
#include "runtime/ui/qtmessagebox.h"
#include "support/fixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QThread>

#include <cstdio>

namespace {

QString g_out;
int g_failures = 0;

void settle(int ms = 400) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

void shoot(const QString &name) {
    settle();
    const QString file = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(file)) {
        std::printf("cannot write %s\n", qPrintable(file));
        ++g_failures;
    }
}

void print(w_cgzs_print &w, const QString &name) {
    const QString pdf = QDir(g_out).filePath(name + QStringLiteral(".pdf"));
    w.printer()->setOutputFormat(QPrinter::PdfFormat);
    w.printer()->setOutputFileName(pdf);
    w.cb_print->click();
    std::printf("printed %s\n", qPrintable(pdf));
}

// The documents written last, beside the pictures (wcdwzs1.docx,
// wcrzs1.docx, with the suffix before the extension).
void keepDocuments(vtest::TempInstallation &inst, const QString &suffix) {
    for (const QString &doc : {QStringLiteral("wcdwzs1"), QStringLiteral("wcrzs1")}) {
        const QString target = QDir(g_out).filePath(doc + suffix + QStringLiteral(".docx"));
        QFile::remove(target);
        if (!QFile::copy(inst.path(doc + QStringLiteral(".docx")), target)) {
            std::printf("no document %s\n", qPrintable(target));
            ++g_failures;
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    rt::installQtRuntime();
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    rt::setMessageBoxHandler([](const rt::MessageBoxCall &c) {
        std::printf("message box %s: %s\n", qPrintable(c.title), qPrintable(c.text));
        return 1;
    });
    vemb::registerCertificateWindows();
    vemb::setDocumentOpener([](const QString &p) {
        std::printf("would open %s\n", qPrintable(p));
        return true;
    });

    vtest::TempInstallation inst;
    if (!inst.ok())
        return 1;
    rt::Transaction &tr = sqlca;
    ctest::ownUnit(tr, "110", "北京市科学技术委员会");
    ctest::regions(tr, {{"110", "北京市"}}, {});
    ctest::achievement(tr, "2026000001", "110", "中国科学院某某研究所", "高强度轻质复合材料的研制与应用", nullptr);
    ctest::achievement(tr, "2026000002", "110", "北京某某大学", "基于物联网与大数据分析的城市供水管网漏损智能监测、预警及分区计量管理系统的研究与示范应用", "京科成2026-0002");
    const char *units[] = {"北京某某大学", "某某材料科技股份有限公司", "某某省某某市城乡规划建筑设计研究院有限责任公司第一分公司技术中心"};
    for (int i = 0; i < 3; ++i)
        ctest::unit(tr, "2026000002", "110", i + 1, units[i]);
    ctest::completer(tr, "2026000002", "110", 1, "王伟", "北京某某大学");
    ctest::completer(tr, "2026000002", "110", 2, "李娜", "某某材料科技股份有限公司");
    ctest::completer(tr, "2026000002", "110", 3, "王伟", "某某市建筑设计研究院");
    // The full case: a title of 70 characters (what item_3 holds), a first
    // unit of 70 (item_9) and five more of 40 (item_170), the longest names.
    const char *title70 = "基于物联网与大数据分析的城市供水管网漏损智能监测预警及分区计量管理系统的研究与示范应用基于物联网与大数据分析的城市供水管网漏损智能监测预警及";
    const char *first70 = "某某省某某市城乡规划建筑设计研究院有限责任公司第一分公司技术中心某某省某某市城乡规划建筑设计研究院有限责任公司第一分公司技术中心某某省某某市";
    ctest::achievement(tr, "2026000003", "110", first70, title70, "京科成2026-00000000000002-9876");
    const char *units40[] = {"某某材料科技股份有限公司某某分公司研究开发中心某某材料科技股份有限公司某某分公司",
                             "某某省某某市第二人民医院临床医学研究中心某某省某某市第二人民医院临床医学研究中心",
                             "某某大学化学化工学院绿色化学与工程研究所某某大学化学化工学院绿色化学与工程研究所",
                             "某某省某某市供水集团有限责任公司管网运行调度中心某某省某某市供水集团有限责任公司",
                             "某某信息技术股份有限公司物联网事业部研发中心某某信息技术股份有限公司物联网事业部"};
    for (int i = 0; i < 5; ++i)
        ctest::unit(tr, "2026000003", "110", i + 1, units40[i]);
    ctest::completer(tr, "2026000003", "110", 1, "欧阳欧阳欧阳欧阳欧阳欧阳欧阳欧", units40[0]);

    w_sjcl list;
    list.move(0, 0);
    list.show();
    settle();
    list.dw_sjcl->SetRow(2);
    list.cur_row = 2;
    shoot(QStringLiteral("01-sjcl"));

    w_cgzs_print w(&list);
    w.move(0, 0);
    w.show();
    shoot(QStringLiteral("02-unit-opened"));

    w.sle_factor->setText(QStringLiteral("50"));
    emit w.sle_factor->editingFinished();
    shoot(QStringLiteral("03-unit-zoom50"));

    w.p_1->click();
    w.lb_wcdw->item(2)->setSelected(true);
    w.lb_wcdw->item(1)->setSelected(true);
    w.lb_wcdw->item(0)->setSelected(true);
    shoot(QStringLiteral("04-unit-list-open"));
    w.p_1->click();
    shoot(QStringLiteral("05-unit-three-chosen"));
    print(w, QStringLiteral("unit"));
    w.cb_word->click();

    w.rb_2->click();
    shoot(QStringLiteral("06-completer-none"));
    w.ddlb_wcr->setCurrentIndex(1);
    emit w.ddlb_wcr->activated(1);
    w.sle_factor->setText(QStringLiteral("70"));
    emit w.sle_factor->editingFinished();
    shoot(QStringLiteral("07-completer"));
    print(w, QStringLiteral("completer"));
    w.cb_word->click();

    // The documents beside the pictures.
    keepDocuments(inst, QString());
    w.close();

    // The full case, issued by the body with the longest name unit_name holds.
    ctest::ownUnit(tr, "110", "某某省某某市科学技术局科技成果登记管理办公室某某省某某市科学技术局科技成果登记管理办公室某某省某某市科学技术局科技成果登记管理办公室某某省某某市科学技");
    list.dw_sjcl->SetRow(3);
    list.cur_row = 3;
    w_cgzs_print full(&list);
    full.move(0, 0);
    full.show();
    settle();
    full.cbx_1->click();
    shoot(QStringLiteral("08-unit-full"));
    print(full, QStringLiteral("unit-full"));
    full.cb_word->click();
    full.rb_2->click();
    full.ddlb_wcr->setCurrentIndex(0);
    emit full.ddlb_wcr->activated(0);
    shoot(QStringLiteral("09-completer-full"));
    print(full, QStringLiteral("completer-full"));
    full.cb_word->click();
    keepDocuments(inst, QStringLiteral("-full"));
    return g_failures == 0 ? 0 : 1;
}
