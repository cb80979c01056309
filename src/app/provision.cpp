#include "app/provision.h"

#include "app/seeds.h"
#include "app/startup.h"
#include "certificates/document.h"
#include "datawindows/schema.h"
#include "runtime/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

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
        for (const QString &stmt : t.createStatements(tr.dbms())) {
            if (!tr.exec(stmt)) {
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
        if (!count) {
            ok = false;
            break;
        }
        if (count->toLongLong() > 0)
            continue;
        QStringList marks;
        for (qsizetype i = 0; i < s.columns.size(); ++i)
            marks << QStringLiteral("?");
        QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                          .arg(def.qname(), s.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        for (const QStringList &row : s.rows) {
            QVariantList args;
            for (qsizetype i = 0; i < row.size(); ++i) {
                const dw::ColumnDef *c = def.column(s.columns[i]);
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

bool installPictures(const QString &dir, QString *err) {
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

ProvisionResult newInstallation(const QString &dirIn, QString *message) {
    auto say = [&](const QString &m) {
        if (message)
            *message = m;
    };
    QString dir = QDir(dirIn).absolutePath();
    QString ini = rt::joinPath(dir, QString::fromLatin1(kIniFile));
    QString db = rt::joinPath(dir, QStringLiteral("vemb10.db"));
    if (QFileInfo::exists(ini) || QFileInfo::exists(db)) {
        say(QStringLiteral("%1 中已有 vemb10 的安装（vemb10.ini 或 vemb10.db），没有做任何改动。").arg(dir));
        return ProvisionResult::AlreadyExists;
    }
    if (!QDir().mkpath(dir)) {
        say(QStringLiteral("无法建立目录 %1。").arg(dir));
        return ProvisionResult::Failed;
    }

    // The database is built under a temporary name and moved into place
    // only when complete, so a failed run leaves no half-made database.
    QString tmp = rt::joinPath(dir, QStringLiteral(".vemb10.db.new"));
    rt::fileDelete(tmp);
    {
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly)) {
            say(QStringLiteral("无法建立数据库文件 %1：%2").arg(tmp, f.errorString()));
            return ProvisionResult::Failed;
        }
    }
    QString err;
    bool ok;
    {
        rt::Transaction tr;
        tr.DBMS = QStringLiteral("SQLite");
        tr.Database = tmp;
        ok = tr.Connect() == 0 && createSchema(tr, &err) && loadSeedRows(tr, &err);
        if (!ok && err.isEmpty())
            err = tr.SQLErrText;
        tr.Disconnect();
    }
    if (ok && ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(db).constData()) != 0) {
        ok = false;
        err = QStringLiteral("无法把数据库文件改名为 %1。").arg(db);
    }
    if (!ok) {
        rt::fileDelete(tmp);
        say(QStringLiteral("建立数据库失败：%1").arg(err));
        return ProvisionResult::Failed;
    }
    if (!rt::writeFileAtomically(ini, defaultIniContents(), &err, true)) {
        rt::fileDelete(db);
        say(QStringLiteral("无法写入 %1：%2").arg(ini, err));
        return ProvisionResult::Failed;
    }
    // The pictures are a nicety: the windows work with texts without them.
    QString picErr;
    if (!installPictures(dir, &picErr))
        std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("没有复制界面图片：%1").arg(picErr)));
    // The certificate templates are needed for the certificate documents only.
    QString tplErr;
    if (!installTemplates(dir, &tplErr))
        std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("没有写入证书模板：%1").arg(tplErr)));
    say(QStringLiteral("已在 %1 建立新的安装（vemb10.ini、vemb10.db）。").arg(dir));
    return ProvisionResult::Created;
}

} // namespace vemb
