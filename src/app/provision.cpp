/*
 * Turns a directory into a working installation: a database with its tables and seed rows, the
 * files other subsystems have registered, the pictures, and the settings file. newInstallation
 * drives the sequence and first decides between refusing, starting fresh and finishing around an
 * existing database. For a fresh start, buildDatabase runs createSchema and then loadSeedRows on a
 * temporary file, each in its own transaction scope, before the file gets its real name. The
 * registered writers sit in one process-wide list, so addInstallationFiles has to be called before
 * newInstallation reaches writeInstallationFiles.
 */
#include "app/provision.h"

#include "app/seeds.h"
#include "app/startup.h"
#include "datawindows/schema.h"
#include "runtime/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vemb {

bool createSchema(rt::Transaction &tr, QString *err) {
    rt::TransactionScope scope(tr);
    bool ok = scope.ok();
    const QStringList present = tr.tables();
    for (const dw::TableDef &t : dw::tables()) {
        if (!ok)
            break;
        if (present.contains(t.qname()))
            continue;
        // The statements depend on the connected database's dialect. The break below leaves just
        // this inner loop; the test of ok at the top of the outer loop then stops the remaining
        // tables.
        for (const QString &stmt : t.createStatements(tr.dbms())) {
            if (!tr.exec(stmt)) {
                ok = false;
                break;
            }
        }
    }
    // The commit's own result becomes the return value, so a failing commit is reported like a
    // failing statement.
    if (ok)
        ok = scope.commit();
    if (!ok && err)
        *err = tr.SQLErrText;
    return ok;
}

bool loadSeedRows(rt::Transaction &tr, QString *err) {
    rt::TransactionScope scope(tr);
    bool ok = scope.ok();
    for (const seeds::SeedTable &s : seeds::seedTables()) {
        if (!ok)
            break;
        const dw::TableDef &def = dw::tableRef(s.table);
        // Seeds only fill empty tables; a table with rows is the
        // installation's own.
        auto count = tr.selectValue(QStringLiteral("select count(*) from %1").arg(def.qname()));
        // No value means the query itself failed. Taking that for zero would insert into a table
        // whose contents are unknown.
        if (!count) {
            ok = false;
            break;
        }
        if (count->toLongLong() > 0)
            continue;
        // One placeholder per column, so that values are bound and not spliced into the text. The
        // two columns of province give "(province_id, province_name) values (?, ?)".
        QStringList marks;
        for (qsizetype i = 0; i < s.columns.size(); ++i)
            marks << QStringLiteral("?");
        QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                          .arg(def.qname(), s.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        for (const QStringList &row : s.rows) {
            QVariantList args;
            // Cells and columns are matched by position, so a row must have exactly as many cells
            // as s.columns has names.
            for (qsizetype i = 0; i < row.size(); ++i) {
                const dw::ColumnDef *c = def.column(s.columns[i]);
                // The null test comes first because toLongLong turns a null string into 0, which
                // would store a number where the seed means SQL null. In an integer column the
                // text "01" is bound as 1; in other columns it stays "01".
                if (row[i].isNull())
                    args << QVariant();
                else if (c && c->type == dw::ColType::Integer)
                    args << row[i].toLongLong();
                else
                    args << row[i];
            }
            if (!tr.exec(sql, args)) {
                ok = false;
                break;
            }
        }
    }
    if (ok)
        ok = scope.commit();
    if (!ok && err)
        *err = tr.SQLErrText;
    return ok;
}

namespace {

struct InstallationFiles {
    QString name;
    InstallationFilesWriter write;
};

// The list is constructed at the first call, so a registration made during static initialisation
// finds it ready. It is returned by reference because addInstallationFiles changes it in place.
std::vector<InstallationFiles> &installationFiles() {
    static std::vector<InstallationFiles> all;
    return all;
}

} // namespace

void addInstallationFiles(const QString &name, InstallationFilesWriter write) {
    for (InstallationFiles &f : installationFiles())
        if (f.name == name) {
            // The replaced writer keeps its position, so the order of writing and of the names
            // does not change.
            f.write = std::move(write);
            return;
        }
    installationFiles().push_back({name, std::move(write)});
}

QStringList installationFileNames() {
    QStringList names;
    for (const InstallationFiles &f : installationFiles())
        names << f.name;
    return names;
}

bool writeInstallationFiles(const QString &dir, QString *err) {
    for (const InstallationFiles &f : installationFiles()) {
        // Each writer gets its own reason string, so it can fill it even when the caller passed no
        // err. Files that earlier writers made stay in dir after a failure; a later run depends on
        // the writers leaving them alone.
        QString why;
        if (!f.write(dir, &why)) {
            if (err)
                *err = QStringLiteral("没有写入%1：").arg(f.name) + why;
            return false;
        }
    }
    return true;
}

bool installPictures(const QString &dir, QString *err) {
    // The source is the resource tree linked into the program. If it holds no pictures, the list
    // is empty and the function succeeds without doing anything.
    QDir res(QStringLiteral(":/pictures"));
    for (const QString &name : res.entryList(QDir::Files)) {
        QString target = rt::joinPath(dir, name);
        if (QFileInfo::exists(target))
            continue;
        QFile in(res.filePath(name));
        if (!in.open(QIODevice::ReadOnly) || !rt::writeFileAtomically(target, in.readAll(), err, false))
            return false;
    }
    return true;
}

// The section name has to equal kProfileSection and the keys those that readConnectionSettings
// asks for. The database name has to match the file newInstallation builds.
QByteArray defaultIniContents() {
    return QByteArray("[profile vemb10]\r\n"
                      "dbms=SQLite\r\n"
                      "database=vemb10.db\r\n"
                      "userid=\r\n"
                      "dbpass=\r\n"
                      "logid=\r\n"
                      "LogPassWord=\r\n"
                      "servername=\r\n"
                      "dbparm=\r\n"
                      "\r\n"
                      "[sjdr]\r\n"
                      "lauto=0\r\n");
}

namespace {

// A database file of a fresh installation that holds every table of the
// registry; "" when it does, else what it lacks.
QString incompleteDatabase(const QString &file) {
    rt::Transaction tr;
    tr.DBMS = QStringLiteral("SQLite");
    tr.Database = file;
    if (tr.Connect() != 0)
        return tr.SQLErrText;
    const QStringList present = tr.tables();
    tr.Disconnect();
    QStringList missing;
    // Table names alone are compared, not columns or rows. That suffices to recognise a database
    // from buildDatabase, which gives the file its final name after the seed rows are in.
    for (const dw::TableDef &t : dw::tables())
        if (!present.contains(t.qname(), Qt::CaseInsensitive))
            missing << t.qname();
    // At most eight names are listed, to keep the message short: with ten tables missing, the last
    // two are left out.
    return missing.isEmpty() ? QString() : QStringLiteral("缺少数据表 %1").arg(missing.mid(0, 8).join(QStringLiteral("、")));
}

// Builds the database under a temporary name beside db and moves it into
// place, on disk, only when it is complete.
bool buildDatabase(const QString &db, QString *err) {
    // err must not be null here, since it is read as well as written.
    const QFileInfo fi(db);
    // For vemb10.db and process 4711 the name is ".vemb10.db.tmp4711.0". It lies in the same
    // directory so that the final rename stays within one file system.
    const QString tmp = rt::joinPath(fi.absolutePath(), QStringLiteral(".%1.tmp%2.0").arg(fi.fileName()).arg(::getpid()));
    auto drop = [&] {
        rt::fileDelete(tmp);
        rt::fileDelete(tmp + QStringLiteral("-journal"));
    };
    // A leftover with the same process number would make the NewOnly open below fail.
    drop();
    {
        // Creates the file exclusively, with the system's own error text if that fails. SQLite
        // takes an empty file for a new database. The inner block closes the handle before the
        // connection opens.
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            *err = QStringLiteral("无法建立数据库文件 %1：%2").arg(tmp, f.errorString());
            return false;
        }
    }
    bool ok;
    {
        rt::Transaction tr;
        tr.DBMS = QStringLiteral("SQLite");
        tr.Database = tmp;
        // The order matters: the seed rows need the tables. A failed Connect leaves err empty,
        // which is why the text is taken from tr afterwards.
        ok = tr.Connect() == 0 && createSchema(tr, err) && loadSeedRows(tr, err);
        if (!ok && err->isEmpty())
            *err = tr.SQLErrText;
        tr.Disconnect();
    }
    // The contents are flushed before the rename, so that after a power failure the name db cannot
    // stand for a half-written file. The connection has been closed by then.
    if (ok && !(rt::syncFile(tmp, err) && rt::renameAndSync(tmp, db, err))) {
        ok = false;
        *err = QStringLiteral("无法把数据库文件改名为 %1：%2").arg(db, *err);
    }
    if (!ok)
        drop();
    return ok;
}

} // namespace

ProvisionResult newInstallation(const QString &dirIn, QString *message) {
    auto say = [&](const QString &m) {
        if (message)
            *message = m;
    };
    // Made absolute so that the paths in the messages, including the command to run again, hold
    // from any working directory.
    QString dir = QDir(dirIn).absolutePath();
    QString ini = rt::joinPath(dir, QString::fromLatin1(kIniFile));
    QString db = rt::joinPath(dir, QStringLiteral("vemb10.db"));
    // The settings file is written last: with it the installation is
    // complete.  A database without it is one whose making stopped; it is
    // kept and the installation finished around it.
    if (QFileInfo::exists(ini)) {
        say(QStringLiteral("%1 中已有 vemb10 的安装（vemb10.ini 或 vemb10.db），没有做任何改动。").arg(dir));
        return ProvisionResult::AlreadyExists;
    }
    // Decided before anything is created, because later the database exists in both cases.
    const bool resume = QFileInfo::exists(db);
    if (resume) {
        // A directory is recognised first, as connecting to it could not tell the user what is
        // wrong.
        const QString lacks = QFileInfo(db).isDir() ? QStringLiteral("它是一个目录") : incompleteDatabase(db);
        if (!lacks.isEmpty()) {
            say(QStringLiteral("%1 中已有 vemb10.db 而没有 vemb10.ini，这个 vemb10.db 也不是本系统完整的数据库（%2），"
                               "没有做任何改动。")
                    .arg(dir, lacks));
            return ProvisionResult::AlreadyExists;
        }
    }
    if (!QDir().mkpath(dir)) {
        say(QStringLiteral("无法建立目录 %1。").arg(dir));
        return ProvisionResult::Failed;
    }
    sweepApplicationFolder(dir);

    QString err;
    if (!resume && !buildDatabase(db, &err)) {
        say(QStringLiteral("建立数据库失败：%1").arg(err));
        return ProvisionResult::Failed;
    }
    // Appended to failures from here on, when the database is in place. The next run then finds
    // vemb10.db without a settings file and takes the resume path.
    const QString rerun = QStringLiteral("\n数据库 vemb10.db 已经建好；排除问题后再运行一次 vemb10 --new-installation %1，"
                                         "即可完成安装。")
                              .arg(dir);
    // The files the subsystems add (the certificate templates) belong to the
    // installation: they are there before its settings file.
    if (!writeInstallationFiles(dir, &err)) {
        say(err + rerun);
        return ProvisionResult::Failed;
    }
    // The pictures are a nicety: the windows work with texts without them.
    QString picErr;
    if (!installPictures(dir, &picErr))
        std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("没有复制界面图片：%1").arg(picErr)));
    if (!rt::writeFileAtomically(ini, defaultIniContents(), &err, true)) {
        say(QStringLiteral("无法写入 %1：%2%3").arg(ini, err, rerun));
        return ProvisionResult::Failed;
    }
    // Both a new and a completed installation return Created; the message tells them apart. With
    // writers named A and B it lists "A、B和 vemb10.ini", and with none registered just
    // "vemb10.ini".
    if (resume) {
        const QStringList added = installationFileNames();
        say(QStringLiteral("已补完 %1 中上次没有完成的安装：保留了已有的数据库 vemb10.db，写入了%2vemb10.ini。")
                .arg(dir, added.isEmpty() ? QString() : added.join(QStringLiteral("、")) + QStringLiteral("和 ")));
    }
    else
        say(QStringLiteral("已在 %1 建立新的安装（vemb10.ini、vemb10.db）。").arg(dir));
    return ProvisionResult::Created;
}

} // namespace vemb
