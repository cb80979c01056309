#include "dbadmin/dbfile.h"

#include "datawindows/schema.h"
#include "runtime/fileops.h"
#include "runtime/transaction.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStorageInfo>

#include <cstdio>

namespace vemb {
namespace {

QAtomicInt g_candidateCounter;

// SQLite's companions of a database file.
const QStringList &journalSuffixes() {
    static const QStringList s = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return s;
}

QString canonicalOrAbsolute(const QString &path) {
    QFileInfo fi(path);
    QString c = fi.canonicalFilePath();
    if (!c.isEmpty())
        return c;
    // A file that does not exist yet: its folder's canonical path and name.
    QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return dir.isEmpty() ? fi.absoluteFilePath() : rt::joinPath(dir, fi.fileName());
}

bool sameFile(const QString &a, const QString &b) { return canonicalOrAbsolute(a) == canonicalOrAbsolute(b); }

QString notLocalText(const rt::Transaction &tr, const QString &what) {
    return QStringLiteral("当前使用的数据库（%1）不是本地数据库文件，不能在这里%2，请使用该数据库自己的工具。")
        .arg(tr.DBMS.trimmed(), what);
}

QString kilobytes(qint64 bytes) { return QString::number((bytes + 1023) / 1024); }

// Room for a file of `bytes` in dir; nullopt when there is enough.
std::optional<Notice> roomFor(const QString &dir, qint64 bytes, const QString &where) {
    QStorageInfo st(dir);
    if (!st.isValid() || !st.isReady())
        return std::nullopt;   // unknown: the copy itself will tell
    qint64 avail = st.bytesAvailable();
    if (avail >= 0 && avail < bytes)
        return Notice{QStringLiteral("警告"), QStringLiteral("%1所在磁盘的空间不够：需要 %2 KB，只有 %3 KB。")
                                                   .arg(where, kilobytes(bytes), kilobytes(avail))};
    return std::nullopt;
}

std::optional<Notice> inUse(const rt::Transaction &tr, const QString &file, const QString &what) {
    if (connectionsUsing(file, tr.connectionName()).isEmpty())
        return std::nullopt;
    return Notice{QStringLiteral("警告"),
                  QStringLiteral("数据库文件还被本系统的其他窗口使用，现在不能%1，请先关闭这些窗口。").arg(what)};
}

bool renameFile(const QString &from, const QString &to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

QString backupTarget(const QString &dir) {
    return rt::joinPath(dir.trimmed(), QString::fromLatin1(kBackupFileName));
}

QStringList connectionsUsing(const QString &file, const QString &exceptConnection) {
    QStringList out;
    const QString wanted = canonicalOrAbsolute(file);
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (name == exceptConnection)
            continue;
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid() && db.isOpen() && db.driverName() == u"QSQLITE" &&
            canonicalOrAbsolute(db.databaseName()) == wanted)
            out << name;
    }
    return out;
}

std::optional<Notice> DatabaseBackup::check(const QString &dir) const {
    const QString what = QStringLiteral("备份");
    if (m_tr.dbms() != rt::Dbms::SQLite)
        return Notice{QStringLiteral("系统信息"), notLocalText(m_tr, what)};
    const QString src = m_tr.databaseFile();
    if (!rt::fileExists(src))
        return Notice{QStringLiteral("错误"), QStringLiteral("找不到数据库文件：%1").arg(src), rt::Icon::StopSign};
    const QString d = dir.trimmed();
    if (d.isEmpty() || !QFileInfo(d).isDir())
        return Notice{QStringLiteral("警告"), QStringLiteral("非法路径")};
    if (!rt::isUsableDirectory(d))
        return Notice{QStringLiteral("警告"), QStringLiteral("备份目录不能写入：%1").arg(d)};
    if (sameFile(backupTarget(d), src))
        return Notice{QStringLiteral("警告"), QStringLiteral("不能备份到数据库文件所在的目录，请选择其他目录。")};
    if (auto n = roomFor(d, QFileInfo(src).size(), QStringLiteral("备份目录")))
        return n;
    return inUse(m_tr, src, what);
}

std::optional<Notice> DatabaseBackup::copy(const QString &dir) {
    const QString src = m_tr.databaseFile();
    const QString target = backupTarget(dir);
    const bool older = rt::fileExists(target);
    m_tr.Disconnect();
    QString err;
    if (!rt::copyFileReplace(src, target, &err)) {
        QString text = QStringLiteral("数据库备份失败：%1").arg(err);
        if (older)
            text += QStringLiteral("\n原有的备份文件没有改变。");
        return Notice{QStringLiteral("错误"), text, rt::Icon::StopSign};
    }
    return std::nullopt;
}

std::optional<Notice> DatabaseBackup::reconnect() {
    if (m_tr.Connect() != 0)
        return Notice{QStringLiteral("错误"), QStringLiteral("数据库重新连接失败：%1").arg(m_tr.SQLErrText),
                      rt::Icon::StopSign};
    return std::nullopt;
}

bool isBackupFileName(const QString &bareName) {
    return bareName.trimmed() == QString::fromLatin1(kBackupFileName);
}

namespace {
// What stops SQLite from reading a candidate, in the clerk's words where
// SQLite says the file is no database or a damaged one.
QString candidateErrorText(const QSqlError &e) {
    const QString code = e.nativeErrorCode();
    if (code == u"26")   // SQLITE_NOTADB
        return QStringLiteral("文件不是数据库");
    if (code == u"11")   // SQLITE_CORRUPT
        return QStringLiteral("文件已损坏");
    return rt::databaseErrorText(e);
}
} // namespace

std::optional<Notice> checkBackupCandidate(const QString &file) {
    const QString name = QStringLiteral("vemb10-candidate-%1").arg(g_candidateCounter.fetchAndAddRelaxed(1));
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            why = candidateErrorText(db.lastError());
        } else {
            {
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) {
                    why = candidateErrorText(q.lastError());
                } else {
                    QStringList problems;
                    while (q.next())
                        problems << q.value(0).toString();
                    if (problems != QStringList{QStringLiteral("ok")})
                        why = QStringLiteral("文件已损坏（%1）").arg(problems.value(0));
                }
            }
            if (why.isEmpty()) {
                QStringList have;
                for (const QString &t : db.tables(QSql::Tables))
                    have << t.toLower();
                for (const char *t : {"vemb", "userid", "inipw", "vembadm"})
                    if (!have.contains(QString::fromLatin1(t))) {
                        why = QStringLiteral("没有表 %1").arg(QString::fromLatin1(t));
                        break;
                    }
            }
            if (why.isEmpty()) {
                const QSqlRecord rec = db.record(QStringLiteral("vemb"));
                for (const dw::ColumnDef &c : dw::tableRef(u"vemb").columns)
                    if (rec.indexOf(c.qname()) < 0) {
                        why = QStringLiteral("表 vemb 没有列 %1").arg(c.qname());
                        break;
                    }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (why.isEmpty())
        return std::nullopt;
    return Notice{QStringLiteral("系统信息"),
                  QStringLiteral("您选择的文件不是本系统的数据库备份文件：%1").arg(why.trimmed())};
}

QString DatabaseRestore::asideName(const QString &databaseFile) {
    QString base = databaseFile + QStringLiteral(".before-restore");
    QString name = base;
    for (int i = 1; rt::fileExists(name) || QFileInfo::exists(name + QStringLiteral("-journal")); ++i)
        name = base + u'.' + QString::number(i);
    return name;
}

std::optional<Notice> DatabaseRestore::check(const QString &backupFile) const {
    const QString what = QStringLiteral("恢复");
    if (m_tr.dbms() != rt::Dbms::SQLite)
        return Notice{QStringLiteral("系统信息"), notLocalText(m_tr, what)};
    const QString src = backupFile.trimmed();
    if (!isBackupFileName(QFileInfo(src).fileName()))
        return Notice{QStringLiteral("系统信息"), QStringLiteral("您选择的文件非数据库备份文件！")};
    if (!rt::fileExists(src))
        return Notice{QStringLiteral("系统信息"), QStringLiteral("备份文件不存在：%1").arg(src)};
    const QString target = m_tr.databaseFile();
    if (target.isEmpty())
        return Notice{QStringLiteral("错误"), QStringLiteral("没有指定数据库文件。"), rt::Icon::StopSign};
    if (sameFile(src, target))
        return Notice{QStringLiteral("系统信息"), QStringLiteral("所选文件就是当前使用的数据库文件，不能用它恢复。")};
    if (auto n = checkBackupCandidate(src))
        return n;
    if (auto n = roomFor(QFileInfo(target).absolutePath(), QFileInfo(src).size(), QStringLiteral("数据库")))
        return n;
    return inUse(m_tr, target, what);
}

std::optional<Notice> DatabaseRestore::restore(const QString &backupFile) {
    const QString src = backupFile.trimmed();
    const QString target = m_tr.databaseFile();
    const QFile::Permissions perms = QFile::permissions(target);
    m_tr.Disconnect();

    // The current file and its journals go aside, under one name, so that
    // they can come back together.
    const QString aside = asideName(target);
    QStringList moved;   // "" for the file itself, else a journal suffix
    auto putBack = [&]() -> bool {
        bool ok = true;
        for (auto it = moved.crbegin(); it != moved.crend(); ++it)
            ok = renameFile(aside + *it, target + *it) && ok;
        moved.clear();
        return ok;
    };
    auto failed = [&](const QString &what) -> Notice {
        QString text = what;
        if (putBack())
            text += QStringLiteral("\n当前数据库没有改变。");
        else
            text += QStringLiteral("\n原来的数据库文件保存在 %1。").arg(aside);
        if (m_tr.Connect() != 0)
            text += QStringLiteral("\n数据库重新连接失败：%1").arg(m_tr.SQLErrText);
        return Notice{QStringLiteral("错误"), text, rt::Icon::StopSign};
    };

    if (!renameFile(target, aside))
        return failed(QStringLiteral("数据库恢复失败：不能移开当前的数据库文件。"));
    moved << QString();
    for (const QString &suffix : journalSuffixes()) {
        if (!QFileInfo::exists(target + suffix))
            continue;
        if (!renameFile(target + suffix, aside + suffix))
            return failed(QStringLiteral("数据库恢复失败：不能移开当前数据库的日志文件 %1。").arg(target + suffix));
        moved << suffix;
    }

    QString err;
    if (!rt::copyFileReplace(src, target, &err)) {
        rt::fileDelete(target);
        return failed(QStringLiteral("数据库恢复失败：%1").arg(err));
    }
    QFile::setPermissions(target, perms | QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    if (m_tr.Connect() != 0) {
        const QString why = m_tr.SQLErrText;
        m_tr.Disconnect();
        // Whatever lies beside the restored file now is its own.
        rt::fileDelete(target);
        for (const QString &suffix : journalSuffixes())
            rt::fileDelete(target + suffix);
        return failed(QStringLiteral("恢复后的数据库不能连接：%1").arg(why));
    }
    // The restored file is in use: the old one and its journals go.
    for (const QString &suffix : moved)
        rt::fileDelete(aside + suffix);
    return std::nullopt;
}

} // namespace vemb
