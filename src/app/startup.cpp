/*
 * Takes the program from its settings file to an open connection and keeps a little start-up
 * state. connectFromIni calls loadSettingsFromIni, which fills the transaction through
 * readConnectionSettings and then checks the file itself to find a precise reason for a failure.
 * Reasons travel in tr.SQLErrText, so a caller handles settings errors and database errors alike.
 * The folder sweep, the list of windows that may be opened by name and the window remembered for
 * after the login stand apart from that path.
 */
#include "app/startup.h"

#include "runtime/fileops.h"
#include "runtime/profile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vemb {

void readConnectionSettings(rt::Transaction &tr, const QString &iniPath) {
    rt::IniFile ini;
    ini.load(iniPath);
    const QString sec = QString::fromLatin1(kProfileSection);
    // A key the section lacks yields an empty string, which overwrites what tr held before, so no
    // earlier connection value survives.
    auto get = [&](const char *key) { return ini.value(sec, QString::fromLatin1(key)).value_or(QString()); };
    tr.DBMS = get("dbms");
    tr.Database = get("database");
    tr.UserID = get("userid");
    tr.DBPass = get("dbpass");
    tr.LogID = get("logid");
    tr.LogPass = get("LogPassWord");
    tr.ServerName = get("servername");
    tr.DBParm = get("dbparm");
    tr.AutoCommit = true;
}

// "/opt/app" becomes "/opt/app/", a path that already ends in a slash keeps it, and an empty one
// becomes "/".
QString captureAppPath(const QString &workingDirectory) {
    QString p = workingDirectory.trimmed();
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

bool loadSettingsFromIni(rt::Transaction &tr, const QString &dir) {
    const QString ini = rt::joinPath(dir, QString::fromLatin1(kIniFile));
    readConnectionSettings(tr, ini);
    // Set before the checks below, because connectFromIni goes on to connect even when the ini is
    // missing.
    tr.setBaseDirectory(dir);
    QString why;
    const QFileInfo fi(ini);
    if (!fi.exists()) {
        why = QStringLiteral("找不到设置文件 %1。").arg(ini);
        if (rt::fileExists(rt::joinPath(dir, QStringLiteral("vemb10.db"))))
            why += QStringLiteral("\n%1 中的安装没有完成（建立新安装时程序中途停止）。请再运行一次 "
                                  "vemb10 --new-installation %1，它会补完这个安装，已有的数据库不会改变。")
                       .arg(dir);
    } else if (fi.isDir()) {
        // Needs its own test, since opening a directory read-only succeeds and the check below
        // would not notice it.
        why = QStringLiteral("设置文件 %1 不能读取：它是一个目录。").arg(ini);
    } else if (const int fd = ::open(QFile::encodeName(ini).constData(), O_RDONLY | O_CLOEXEC); fd < 0) {
        // Saved at once, because the calls that build the message may change errno.
        const int e = errno;
        why = QStringLiteral("设置文件 %1 不能读取：%2。")
                  .arg(ini, e == EACCES || e == EPERM ? QStringLiteral("没有读取它的权限")
                                                      : QString::fromLocal8Bit(std::strerror(e)));
    } else {
        ::close(fd);
    }
    if (why.isEmpty())
        return true;
    tr.SQLCode = -1;
    tr.SQLErrText = why;
    return false;
}

bool connectFromIni(rt::Transaction &tr, const QString &dir) {
    const bool haveIni = loadSettingsFromIni(tr, dir);
    // Kept aside because Connect may put its own text in SQLErrText. If the ini is missing and
    // connecting fails too, the user sees both reasons, the ini's first.
    const QString iniProblem = tr.SQLErrText;
    if (!haveIni && QFileInfo::exists(rt::joinPath(dir, QString::fromLatin1(kIniFile))))
        return false;   // an ini that cannot be read is not "no database interface"
    if (tr.Connect() == 0)
        return true;
    if (!haveIni)
        tr.SQLErrText = iniProblem + u'\n' + tr.SQLErrText;
    return false;
}

void sweepApplicationFolder(const QString &dir) {
    // ".vemb10.db.new": where an earlier version built a new database.  A
    // package (an export into this folder) is the export's own to finish.
    rt::sweepStaleTemporaries(dir, {QStringLiteral(".vemb10.db.new"), QStringLiteral(".vemb10.db.new-journal")},
                              [](const QString &target) {
                                  // Case is ignored, so a target CGSB001.ZIP is left alone just
                                  // like cgsb001.zip.
                                  return !target.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) &&
                                         !target.endsWith(QLatin1String(".arj"), Qt::CaseInsensitive);
                              });
}

const QStringList &openableWindows() {
    static const QStringList names = {
        QStringLiteral("w_sjdr"),          // the older import window (arj packages)
        QStringLiteral("w_item4"),         // the renumbering tool
        QStringLiteral("w_sjdr2"),         // the unit-attribute choice
        QStringLiteral("w_vembgmjj"),      // the key-filling tool
        QStringLiteral("w_sjdc_dfjlxx"),   // the award-information export
    };
    return names;
}

// The comparison is exact, including case: "W_SJDR" is not accepted for "w_sjdr".
bool isOpenableWindow(const QString &name) { return openableWindows().contains(name); }

namespace {
QString &afterLogin() {
    static QString name;
    return name;
}
} // namespace

// The name is stored unchecked, so a caller tests it with isOpenableWindow first if that matters.
// Reading it does not clear it.
void setWindowAfterLogin(const QString &name) { afterLogin() = name; }
QString windowAfterLogin() { return afterLogin(); }

} // namespace vemb
