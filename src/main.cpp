// vemb10: registration of scientific and technological achievements.
//
//   vemb10                          run in the application directory
//   vemb10 --new-installation DIR   make DIR a fresh installation
//   vemb10 --new-installation DIR --postgresql CONNINFO
//                                   the same on a PostgreSQL database, or
//                                   join one that an installation made
//   vemb10 --open NAME              start as usual and, after the login,
//                                   open the window NAME (one of those no
//                                   menu item opens, vemb::openableWindows)

#include "app/provision.h"
#include "app/startup.h"
#include "app/ui/appwindows.h"
#include "app/ui/standins.h"
#include "certificates/installationfiles.h"
#include "certificates/ui/certificatewindows.h"
#include "codetables/ui/codetablewindows.h"
#include "dbadmin/dbfile.h"
#include "dbadmin/ui/dbadminwindows.h"
#include "export/ui/exportwindows.h"
#include "import/ui/importwindows.h"
#include "queryexport/ui/queryexportwindows.h"
#include "app/appcontext.h"
#include "legacy/ui/olderwindows.h"
#include "legacy/ui/awardexportwindows.h"
#include "runtime/fileops.h"
#include "runtime/instancelock.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/picture.h"
#include "runtime/ui/qtmessagebox.h"
#include "runtime/ui/translations.h"
#include "runtime/ui/windows.h"
#include "shared/stagedarchive.h"
#include "units/ui/unitwindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <optional>
#include <cstring>

namespace {

int newInstallation(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::optional<QString> dir;
    std::optional<QString> conninfo;
    bool bad = false;
    for (int i = 1; i < argc && !bad; ++i) {
        auto take = [&](std::optional<QString> &into) {
            if (into || i + 1 >= argc)
                bad = true;
            else
                into = QString::fromLocal8Bit(argv[++i]);
        };
        if (std::strcmp(argv[i], "--new-installation") == 0)
            take(dir);
        else if (std::strcmp(argv[i], "--postgresql") == 0)
            take(conninfo);
        else
            bad = true;
    }
    if (bad || !dir) {
        std::fprintf(stderr, "usage: vemb10 --new-installation DIR [--postgresql CONNINFO]\n");
        return 2;
    }
    QString msg;
    auto r = conninfo ? vemb::newPgInstallation(*dir, *conninfo, &msg) : vemb::newInstallation(*dir, &msg);
    const bool ok = r == vemb::ProvisionResult::Created || r == vemb::ProvisionResult::Joined;
    std::fprintf(ok ? stdout : stderr, "%s\n", msg.toLocal8Bit().constData());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    // What the subsystems add to an installation, before it is made or opened.
    vemb::registerCertificateInstallationFiles();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--new-installation") == 0 || std::strcmp(argv[i], "--postgresql") == 0)
            return newInstallation(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(vemb::kAppName));
    rt::installQtRuntime();
    rt::installQtTranslations();
    vemb::registerAppWindows();
    vemb::registerDbadminWindows();
    vemb::registerCodeTableWindows();
    vemb::registerUnitWindows();
    vemb::registerImportWindows();
    vemb::registerQueryExportWindows();
    vemb::registerCertificateWindows();
    vemb::openDocumentsOnDesktop();
    vemb::registerExportWindows();
    vemb::registerOlderImportWindows();
    vemb::registerAwardExportWindows();
    // Last: stand-ins only where no window library has registered the window.
    vemb::registerStandInWindows();

    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--open") != 0)
            continue;
        const QString name = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
        QString refusal;
        if (!vemb::isOpenableWindow(name))
            refusal = QStringLiteral("“%1”不是可以打开的窗口。可以打开的窗口：%2")
                          .arg(name, vemb::openableWindows().join(QStringLiteral("、")));
        else if (!rt::isWindowRegistered(name))
            refusal = QStringLiteral("窗口“%1”不在本版本中。").arg(name);
        if (!refusal.isEmpty()) {
            std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
            rt::MessageBox(QStringLiteral("系统提示信息"), refusal, rt::Icon::Exclamation);
            return 2;
        }
        vemb::setWindowAfterLogin(name);
        ++i;
    }

    // The working directory is the application's own directory.
    const QString dir = rt::currentDirectory();
    rt::InstanceLock lock(dir);
    if (!lock.tryLock()) {
        rt::MessageBox(QStringLiteral("系统提示信息"),
                       QStringLiteral("本目录中的 vemb10 已经在运行，不能再次启动。"), rt::Icon::Exclamation);
        return 1;
    }

    vemb::sweepApplicationFolder(dir);
    // A restore stopped half-way is ended before anything opens the file.
    if (vemb::loadSettingsFromIni(sqlca, dir))
        if (auto notice = vemb::DatabaseRestore::finishInterrupted(sqlca))
            rt::MessageBox(notice->title, notice->text, notice->icon);
    if (!vemb::connectFromIni(sqlca, dir)) {
        rt::MessageBox(QStringLiteral("Cannot Connect to Database"), sqlca.SQLErrText);
        return 0;
    }
    QString missing;
    if (!vemb::writeInstallationFiles(dir, &missing))
        std::fprintf(stderr, "%s\n", qPrintable(missing));
    gs_apppath = vemb::captureAppPath(dir);
    rt::setPictureFolder(gs_apppath);
    // An export that a crash or a failure left unfinished is finished now.
    for (const vemb::InterruptedExport &e : vemb::finishInterruptedExports(sqlca))
        rt::MessageBox(e.notice());

    rt::Open(QStringLiteral("w_login"));
    int rc = app.exec();
    if (sqlca.isConnected())
        sqlca.Disconnect();
    return rc;
}
