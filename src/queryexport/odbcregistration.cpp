/*
 * Writes a user data source through unixODBC's installer calls. The driver is looked up first,
 * then a chain of writes runs in which the first failure skips the rest and leads to the clean-up.
 * The installer's configuration mode is state of the whole process, so it is switched for the
 * writes and set back before the result is reported.
 */
#include "queryexport/odbcregistration.h"

#include "runtime/fileops.h"
#include "runtime/messagebox.h"
#include "runtime/profile.h"

#include <QFile>

#include <fcntl.h>
#include <sql.h>
#include <odbcinst.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vemb {
namespace {

const QString kError = QStringLiteral("错误");

bool write(const char *section, const char *key, const QByteArray &value) {
    return SQLWritePrivateProfileString(section, key, value.constData(), "ODBC.INI") != 0;
}

// unixODBC writes the file with the process's umask; it holds the location
// of the user's data, so only the owner reads it.
bool keepPrivate(const QString &file) {
    const QByteArray f = QFile::encodeName(file);
    // An existing file keeps its contents, as nothing truncates it; a missing one is made with the
    // owner-only mode from the start.
    const int fd = ::open(f.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The mode passed to open counts only for a new file, so this call is what narrows an existing
    // one, say from 0644 to 0600.
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QString userOdbcIniPath() {
    if (const char *env = ::getenv("ODBCINI"); env && *env)
        return QFile::decodeName(env);
    // unixODBC takes the home folder from the password entry, not $HOME.
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return QFile::decodeName(pw->pw_dir) + QStringLiteral("/.odbc.ini");
    // An empty path makes the registration fail before its first write.
    return QString();
}

bool wf_setodbc_dbf(const QString &appPath, const QString &path, const QString &driver) {
    const QByteArray drv = driver.toUtf8();
    char buf[4096] = {};
    // The empty default lets an unknown driver come back as empty text, which counts as not
    // installed.
    const int n = SQLGetPrivateProfileString(drv.constData(), "Driver", "", buf, sizeof buf, "ODBCINST.INI");
    if (n <= 0 || buf[0] == '\0') {
        rt::MessageBox(kError, QStringLiteral("未安装") + driver + QStringLiteral(" 驱动！"));
        return false;
    }
    const QString driverPath = QString::fromUtf8(buf);
    const QString ini = rt::joinPath(appPath, QStringLiteral("regedit.ini"));
    // A missing setting comes back as one space, which trimmed() later makes empty.
    const QString start = rt::ProfileString(ini, QStringLiteral("INI"), QStringLiteral("Start"), QStringLiteral(" "));
    const QString uid = rt::ProfileString(ini, QStringLiteral("INI"), QStringLiteral("UID"), QStringLiteral(" "));
    // The slash is kept, so "/usr/lib/x.so" gives "/usr/lib/" and Start can be appended directly.
    const qsizetype slash = driverPath.lastIndexOf(u'/');
    const QString driverDir = slash >= 0 ? driverPath.left(slash + 1) : QString();

    const QString file = userOdbcIniPath();
    SQLSetConfigMode(ODBC_USER_DSN);
    bool ok = !file.isEmpty() && keepPrivate(file);
    ok = ok && SQLWriteDSNToIni(kDbaseDataSource, drv.constData()) != 0;
    ok = ok && write("ODBC Data Sources", kDbaseDataSource, drv);
    ok = ok && write(kDbaseDataSource, "AutoStop", "yes");
    ok = ok && write(kDbaseDataSource, "Database", path.toUtf8());
    ok = ok && write(kDbaseDataSource, "Driver", driverPath.toUtf8());
    ok = ok && write(kDbaseDataSource, "Start", (driverDir + start.trimmed()).toUtf8());
    ok = ok && write(kDbaseDataSource, "UID", uid.trimmed().toUtf8());
    // Repeated because the installer has written to the file since the first call.
    ok = ok && keepPrivate(file);
    if (!ok) {
        SQLRemoveDSNFromIni(kDbaseDataSource);
        // A null value deletes the key, which takes the name off the list of sources too.
        SQLWritePrivateProfileString("ODBC Data Sources", kDbaseDataSource, nullptr, "ODBC.INI");
    }
    SQLSetConfigMode(ODBC_BOTH_DSN);
    if (!ok) {
        rt::MessageBox(kError, QStringLiteral("读取系统文件或写注册表出错 ！"));
        return false;
    }
    return true;
}

} // namespace vemb
