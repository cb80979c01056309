// Pictures of the windows a new user meets first, under a real X server
// (tools/window-shots): the login with its password controls, the password
// dialogs and gates, the backup window and the two exports with their drive
// and folder lists open, the institution picker, the file dialog, and the
// main frame centred at its size and larger, with a toolbar button's menu
// dropped down.  Not part of the test run.

#include "app/ui/appwindows.h"
#include "app/ui/m_main.h"
#include "app/ui/standins.h"
#include "app/ui/w_changpw_login.h"
#include "app/ui/w_login.h"
#include "app/ui/w_main.h"
#include "codetables/ui/w_dfjhxxdc.h"
#include "dbadmin/ui/w_changpw.h"
#include "dbadmin/ui/w_ini.h"
#include "dbadmin/ui/w_pwinput.h"
#include "dbadmin/ui/w_sjbf.h"
#include "app/appcontext.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/qtmessagebox.h"
#include "runtime/ui/translations.h"
#include "runtime/ui/windows.h"
#include "shared/drivepicker.h"
#include "support/fixtures.h"
#include "units/selectunit.h"
#include "units/ui/w_gljgdc.h"
#include "units/ui/w_selectunit.h"
#include "support/shots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>

namespace {

using vtest::g_failures, vtest::settle;

QString g_out;

void screen(const QString &name) {
    g_failures += !QGuiApplication::primaryScreen()->grabWindow(0).save(g_out + u'/' + name + QStringLiteral(".png"));
}

void window(QWidget *w, const QString &name) {
    w->show();
    settle();
    g_failures += !w->grab().save(g_out + u'/' + name + QStringLiteral(".png"));
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    rt::installQtRuntime();
    rt::installQtTranslations();
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    vemb::registerAppWindows();
    rt::registerWindow(QStringLiteral("w_glrz"), [](QWidget *, const rt::WindowParm &) {
        return std::optional<QString>();
    });
    vemb::registerStandInWindows();

    vtest::TempInstallation inst;
    if (!inst.ok())
        return 1;

    // Drives with long folder names, so that the lists widen.
    QTemporaryDir drives;
    QList<vemb::Drive> driveList;
    for (int i = 0; i < 12; ++i) {
        const QString root = drives.filePath(QStringLiteral("U盘%1").arg(i));
        QDir().mkpath(root);
        driveList.append({root, QStringLiteral("U盘%1").arg(i), false, false});
    }
    for (int i = 0; i < 20; ++i)
        QDir().mkpath(driveList[0].root + QStringLiteral("/一个很长很长的备份文件夹名称_%1").arg(i));
    vemb::setDriveSource([&] { return driveList; });

    // The login of a first start with the management agency chosen.
    {
        auto *login = new w_login;
        login->show();
        settle();
        login->rb_gljg->click();
        window(login, QStringLiteral("w_login"));
        login->hide();
        w_changpw_login change(nullptr, QStringLiteral("abc"));
        window(&change, QStringLiteral("w_changpw_login"));
    }
    {
        w_changpw change(nullptr, QString());
        window(&change, QStringLiteral("w_changpw"));
        w_ini ini;
        window(&ini, QStringLiteral("w_ini"));
        w_pwinput restoreGate;
        window(&restoreGate, QStringLiteral("w_pwinput"));
        w_pwinput1 backupGate;
        window(&backupGate, QStringLiteral("w_pwinput1"));
    }

    // The pickers with each list open.
    struct Picker {
        QWidget *w;
        QPushButton *driveButton, *dirButton;
        QListWidget *drives, *dirs;
    };
    w_sjbf backup;
    w_gljgdc registrationExport;
    w_dfjhxxdc classExport;
    for (const Picker &p : {Picker{&backup, backup.cb_1, backup.cb_2, backup.lb_2, backup.lb_1},
                            Picker{&registrationExport, registrationExport.cb_1, registrationExport.cb_2,
                                   registrationExport.lb_2, registrationExport.lb_1},
                            Picker{&classExport, classExport.cb_1, classExport.cb_2, classExport.lb_2,
                                   classExport.lb_1}}) {
        p.w->show();
        settle(100);
        p.driveButton->click();
        window(p.w, p.w->objectName() + QStringLiteral("-drives"));
        p.drives->item(0)->setSelected(true);
        p.dirButton->click();
        window(p.w, p.w->objectName() + QStringLiteral("-folders"));
        p.dirs->item(0)->setSelected(true);
        window(p.w, p.w->objectName() + QStringLiteral("-chosen"));
        p.w->hide();
    }

    // The institution picker with a third-level institution that has more
    // below it.
    for (const auto &r : std::vector<std::array<const char *, 3>>{{"110000000", "北京市科学技术委员会", "1"},
                                                                   {"110000001", "北京市第一研究院", "0"},
                                                                   {"110000003", "北京市第三研究院", "1"},
                                                                   {"120000000", "天津市科学技术局", "0"}})
        inst.exec(QStringLiteral("insert into unit (unitcode, item_9, endlevel) values (?, ?, ?)"),
                  {QString::fromLatin1(r[0]), QString::fromUtf8(r[1]), QString::fromLatin1(r[2]).toInt()});
    {
        w_selectunit picker(vemb::stockInstitutionLists(QStringLiteral("全部单位")));
        picker.show();
        settle(100);
        picker.tv_1->topLevelItem(0)->child(0)->setExpanded(true);
        window(&picker, QStringLiteral("w_selectunit"));
    }

    // The file dialog in Chinese with the filter of a package choice.
    {
        QTemporaryDir files;
        for (const char *name : {"jgb.zip", "DFJHXX.ZIP", "notes.txt"}) {
            QFile f(files.filePath(QString::fromLatin1(name)));
            f.open(QIODevice::WriteOnly);
        }
        rt::FileOpenRequest req;
        req.title = QStringLiteral("导入文件选择:");
        req.filter = QStringLiteral("files(*.ZIP),*.ZIP");
        req.nameFilter = rt::qtNameFilter(req.filter);
        req.directory = files.path();
        std::unique_ptr<QFileDialog> dlg(rt::createFileOpenDialog(req));
        window(dlg.get(), QStringLiteral("file-dialog"));
    }

    // The main frame: centred at its own size, then larger; a click on the
    // 系统维护 toolbar button drops its menu down.
    {
        inst.exec(QStringLiteral("insert into userid (unit_code, unit_level) values ('110', '1')"));
        gs_usertype = vemb::UnitLevel::ManagementAgency;
        auto *frame = new w_main(std::nullopt);
        frame->show();
        settle(500);
        screen(QStringLiteral("w_main-centred"));
        QToolButton *b = frame->menuObject()->toolbarButton(QStringLiteral("m_xtwh"));
        QTimer::singleShot(500, [] {
            screen(QStringLiteral("w_main-toolbar-menu"));
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        b->click();
        settle(200);
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        frame->setGeometry(avail.adjusted(10, 10, -10, -10));
        settle(500);
        screen(QStringLiteral("w_main-larger"));
        frame->close();
    }
    std::printf("pictures in %s\n", qPrintable(g_out));
    return g_failures ? 1 : 0;
}
