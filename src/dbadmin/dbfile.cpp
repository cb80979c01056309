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

#include <QDateTime>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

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
    // What earlier backups that were stopped half-way left here goes first.
    rt::sweepStaleTemporaries(QFileInfo(target).absolutePath(), {},
                              [](const QString &t) { return t == QLatin1String(kBackupFileName); });
    QString err;
    if (!rt::copyFileReplace(src, target, &err, src)) {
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

namespace {

// The restore keeps a whole database file under the database's name at every
// instant.  Beside the database it uses, named after it:
//   ".NAME.restore-state"  written first, removed last: the name the current
//                          file is kept under and whether the restored file
//                          has been taken ("new") or not yet ("old");
//   ".NAME.restore-ready"  the backup's copy, renamed to this name only once
//                          it is complete and on disk (it is written as a
//                          temporary file of the usual naming before that);
//   "NAME.before-restore"  the current file under a second name (a hard link,
//                          or a copy where the medium has none) and its
//                          journals, until the restored file has connected.
// The copy takes the database's place with one rename.
QString companion(const QString &databaseFile, const char *suffix) {
    const QFileInfo fi(databaseFile);
    return rt::joinPath(fi.absolutePath(), u'.' + fi.fileName() + QLatin1String(suffix));
}
QString readyName(const QString &databaseFile) { return companion(databaseFile, ".restore-ready"); }
QString stateName(const QString &databaseFile) { return companion(databaseFile, ".restore-state"); }

struct RestoreState {
    QString aside;   // full path
    bool taken = false;
};

bool writeState(const QString &databaseFile, const RestoreState &st, QString *err) {
    const QByteArray text = "aside=" + QFile::encodeName(QFileInfo(st.aside).fileName()) + "\nphase=" +
                            (st.taken ? "new" : "old") + "\n";
    return rt::writeFileAtomically(stateName(databaseFile), text, err, true);
}

RestoreState readState(const QString &databaseFile) {
    RestoreState st;
    st.aside = databaseFile + QStringLiteral(".before-restore");
    QFile f(stateName(databaseFile));
    if (!f.open(QIODevice::ReadOnly))
        return st;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("aside=")) {
            const QString name = QFile::decodeName(line.mid(6));
            // Only a name beside the database, never a path.
            if (!name.isEmpty() && !name.contains(u'/') && name.startsWith(QFileInfo(databaseFile).fileName()))
                st.aside = rt::joinPath(QFileInfo(databaseFile).absolutePath(), name);
        } else if (line == "phase=new") {
            st.taken = true;
        }
    }
    return st;
}

bool sameInode(const QString &a, const QString &b) {
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A second name for the current file, which stays where it is.
bool keepAside(const QString &file, const QString &aside, QString *err) {
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) == 0)
        return rt::syncFolder(QFileInfo(aside).absolutePath()), true;
    if (errno == EEXIST) {
        if (err)
            *err = QStringLiteral("%1 已经存在").arg(aside);
        return false;
    }
    // A medium without hard links: a copy on disk does as well.
    return rt::copyFileReplace(file, aside, err, file);
}

// Moves the journals of from to to, where to has none of its own.
bool moveJournals(const QString &from, const QString &to, QString *err) {
    for (const QString &suffix : journalSuffixes()) {
        if (!QFileInfo::exists(from + suffix) || QFileInfo::exists(to + suffix))
            continue;
        if (!renameFile(from + suffix, to + suffix)) {
            if (err)
                *err = QStringLiteral("不能移动日志文件 %1").arg(from + suffix);
            return false;
        }
    }
    return true;
}

void deleteWithJournals(const QString &file) {
    rt::fileDelete(file);
    for (const QString &suffix : journalSuffixes())
        rt::fileDelete(file + suffix);
}

// The file kept aside goes back under the database's name; what the
// restored file left beside it is its own and goes first, so that no
// journal of it is ever applied to the old file.
bool putAsideBack(const QString &target, const QString &aside, QString *err) {
    for (const QString &suffix : journalSuffixes())
        rt::fileDelete(target + suffix);
    if (!rt::renameAndSync(aside, target, err))
        return false;
    return moveJournals(aside, target, err);
}

// The newest file kept aside by a restore that left no state behind.
QString newestAside(const QString &databaseFile) {
    const QFileInfo fi(databaseFile);
    const QString base = fi.fileName() + QStringLiteral(".before-restore");
    QString best;
    QDateTime bestTime;
    for (const QFileInfo &c : QDir(fi.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString n = c.fileName();
        if (n != base && !(n.startsWith(base + u'.') && n.mid(base.size() + 1).toUInt() > 0))
            continue;
        if (best.isEmpty() || c.lastModified() > bestTime) {
            best = c.absoluteFilePath();
            bestTime = c.lastModified();
        }
    }
    return best;
}

} // namespace

std::optional<Notice> DatabaseRestore::restore(const QString &backupFile) {
    const QString src = backupFile.trimmed();
    const QString target = m_tr.databaseFile();
    const QString dir = QFileInfo(target).absolutePath();
    m_tr.Disconnect();

    const RestoreState state{asideName(target), false};
    const QString ready = readyName(target);
    bool kept = false;   // the current file has its second name
    auto failed = [&](const QString &what, bool unchanged) -> Notice {
        QString text = what;
        if (unchanged)
            text += QStringLiteral("\n当前数据库没有改变。");
        else
            text += QStringLiteral("\n原来的数据库文件保存在 %1。").arg(state.aside);
        if (m_tr.Connect() != 0)
            text += QStringLiteral("\n数据库重新连接失败：%1").arg(m_tr.SQLErrText);
        return Notice{QStringLiteral("错误"), text, rt::Icon::StopSign};
    };
    // Before the copy has taken the database's place: undo what is done.
    // The second name goes before the copy, so that a stop in between is
    // never taken for a finished swap.
    auto notTaken = [&](const QString &what) -> Notice {
        QString err;
        bool ok = true;
        if (kept) {
            ok = moveJournals(state.aside, target, &err);
            if (ok)
                rt::fileDelete(state.aside);
        }
        rt::fileDelete(ready);
        if (ok)
            rt::fileDelete(stateName(target));
        return failed(what, ok);
    };

    // A copy that an earlier attempt left and start-up did not take is never used.
    rt::fileDelete(ready);
    QString err;
    if (!writeState(target, state, &err))
        return failed(QStringLiteral("数据库恢复失败：不能在数据库所在的目录写入文件：%1").arg(err), true);
    if (!rt::copyFileReplace(src, ready, &err, target))
        return notTaken(QStringLiteral("数据库恢复失败：%1").arg(err));
    if (!keepAside(target, state.aside, &err))
        return notTaken(QStringLiteral("数据库恢复失败：不能保留当前的数据库文件：%1").arg(err));
    kept = true;
    if (!moveJournals(target, state.aside, &err))
        return notTaken(QStringLiteral("数据库恢复失败：%1。").arg(err));
    if (!rt::renameAndSync(ready, target, &err))
        return notTaken(QStringLiteral("数据库恢复失败：备份文件的副本不能换入：%1").arg(err));

    if (m_tr.Connect() != 0) {
        const QString why = m_tr.SQLErrText;
        m_tr.Disconnect();
        const bool back = putAsideBack(target, state.aside, &err);
        if (back)
            rt::fileDelete(stateName(target));
        return failed(QStringLiteral("恢复后的数据库不能连接：%1").arg(why), back);
    }
    // The restored file is in use: the old one and its journals go.
    writeState(target, RestoreState{state.aside, true}, nullptr);
    deleteWithJournals(state.aside);
    rt::fileDelete(stateName(target));
    rt::syncFolder(dir);
    return std::nullopt;
}

std::optional<Notice> DatabaseRestore::finishInterrupted(rt::Transaction &tr) {
    if (tr.dbms() != rt::Dbms::SQLite || tr.isConnected())
        return std::nullopt;
    const QString target = tr.databaseFile();
    if (target.isEmpty())
        return std::nullopt;
    const QString ready = readyName(target);
    const QString title = QStringLiteral("系统信息");
    const QString again = QStringLiteral("\n需要时请重新做数据恢复。");
    const QString stopped = QStringLiteral("上次的数据恢复没有完成（程序在恢复中途停止）。");
    QString err;
    auto trouble = [&](const QString &aside) {
        return Notice{QStringLiteral("错误"),
                      stopped + QStringLiteral("整理数据库文件时出错：%1\n恢复之前的数据库保存在 %2。").arg(err, aside),
                      rt::Icon::StopSign};
    };

    if (!rt::fileExists(stateName(target))) {
        // Nothing of this program's restore is under way.  A copy without
        // its state is not taken; a database that an older version left
        // missing comes back from the file it kept aside.
        rt::fileDelete(ready);
        if (rt::fileExists(target))
            return std::nullopt;
        const QString aside = newestAside(target);
        if (aside.isEmpty())
            return std::nullopt;
        if (!putAsideBack(target, aside, &err))
            return trouble(aside);
        return Notice{title,
                      stopped + QStringLiteral("数据库文件 %1 不在了，已放回恢复之前的数据库（%2）。").arg(target, aside) + again};
    }

    RestoreState st = readState(target);
    bool swapped = false;   // this start-up put the copy in place
    if (rt::fileExists(ready)) {
        // The backup's copy is complete: the swap is finished as the
        // restore would have finished it.
        if (rt::fileExists(target) && !rt::fileExists(st.aside) && !keepAside(target, st.aside, &err))
            return trouble(target);
        if (!moveJournals(target, st.aside, &err) || !rt::renameAndSync(ready, target, &err))
            return trouble(st.aside);
        swapped = true;
    }

    std::optional<Notice> out;
    if (rt::fileExists(st.aside)) {
        if (!rt::fileExists(target)) {
            if (!putAsideBack(target, st.aside, &err))
                return trouble(st.aside);
            out = Notice{title, stopped + QStringLiteral("已放回恢复之前的数据库。") + again};
        } else if (sameInode(target, st.aside)) {
            if (!moveJournals(st.aside, target, &err))
                return trouble(st.aside);
            rt::fileDelete(st.aside);
            out = Notice{title, stopped + QStringLiteral("数据库没有改变，仍是恢复之前的数据。") + again};
        } else if (!st.taken && tr.Connect() != 0) {
            const QString why = tr.SQLErrText;
            tr.Disconnect();
            if (!putAsideBack(target, st.aside, &err))
                return trouble(st.aside);
            out = Notice{title, stopped + QStringLiteral("备份文件已复制好，但恢复后的数据库不能连接：%1\n已放回恢复之前的数据库，数据库没有改变。")
                                              .arg(why) + again};
        } else {
            tr.Disconnect();
            deleteWithJournals(st.aside);
            out = Notice{title, QStringLiteral("上次的数据恢复在程序停止前已复制好备份文件，现已完成恢复：数据库现在是备份文件中的数据。")};
        }
    } else if (st.taken || swapped) {
        out = Notice{title, QStringLiteral("上次的数据恢复已经完成：数据库现在是备份文件中的数据。")};
    } else {
        out = Notice{title, stopped + QStringLiteral("数据库没有改变，仍是恢复之前的数据。") + again};
    }
    rt::fileDelete(stateName(target));
    rt::syncFolder(QFileInfo(target).absolutePath());
    return out;
}

} // namespace vemb
