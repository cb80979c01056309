#include "app/startup.h"

#include "runtime/fileops.h"
#include "runtime/profile.h"

#include <QFileInfo>

namespace vemb {

void readConnectionSettings(rt::Transaction &tr, const QString &iniPath) {
    rt::IniFile ini;
    ini.load(iniPath);
    const QString sec = QString::fromLatin1(kProfileSection);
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

QString captureAppPath(const QString &workingDirectory) {
    QString p = workingDirectory.trimmed();
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

bool connectFromIni(rt::Transaction &tr, const QString &dir) {
    QString ini = rt::joinPath(dir, QString::fromLatin1(kIniFile));
    readConnectionSettings(tr, ini);
    tr.setBaseDirectory(dir);
    if (tr.Connect() == 0)
        return true;
    if (!QFileInfo::exists(ini))
        tr.SQLErrText = QStringLiteral("找不到设置文件 %1。\n%2").arg(ini, tr.SQLErrText);
    return false;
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

bool isOpenableWindow(const QString &name) { return openableWindows().contains(name); }

namespace {
QString &afterLogin() {
    static QString name;
    return name;
}
} // namespace

void setWindowAfterLogin(const QString &name) { afterLogin() = name; }
QString windowAfterLogin() { return afterLogin(); }

} // namespace vemb
