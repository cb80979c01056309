// An installation whose database is on a PostgreSQL server that several
// installations share: the first one creates the tables, every further one
// joins them.

#include "app/provision.h"

#include "app/startup.h"
#include "datawindows/schema.h"
#include "runtime/fileops.h"
#include "runtime/writelock.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlRecord>

#include <libpq-fe.h>

#include <cstdio>
#include <memory>

namespace vemb {
namespace {

// Covers the C0 range and DEL. A line break inside a value would otherwise start a new line in the
// settings file, where pgIniContents inserts values unescaped.
bool hasControlCharacter(const QString &s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

QStringList registryTableNames() {
    QStringList out;
    for (const dw::TableDef &t : dw::tables())
        out << t.qname();
    return out;
}

// Up to a handful of names, then how many more.
QString shortList(const QStringList &names) {
    // The number appended is the size of the whole list: ten names give the first eight, then 等 10
    // 个. Eight names or fewer appear in full with no number.
    constexpr qsizetype shown = 8;
    QString out = names.mid(0, shown).join(QStringLiteral("、"));
    if (names.size() > shown)
        out += QStringLiteral(" 等 %1 个").arg(names.size());
    return out;
}

// One column as the database reports it. -1 marks an attribute that is null there, such as the
// length of a date column, and so never equals a real width.
struct StoredColumn {
    QString type;   // information_schema's data_type
    int length = -1;
    int precision = -1;
    int scale = -1;
};

int intOr(const QVariant &v, int fallback) { return v.isNull() ? fallback : v.toInt(); }

QString shownType(const StoredColumn &c) {
    if (c.type == u"character varying")
        return QStringLiteral("varchar(%1)").arg(c.length);
    if (c.type == u"character")
        return QStringLiteral("char(%1)").arg(c.length);
    // A numeric column declared without precision has -1 here and is shown by its bare type name,
    // not as numeric(-1,-1).
    if (c.type == u"numeric" && c.precision >= 0)
        return QStringLiteral("numeric(%1,%2)").arg(c.precision).arg(c.scale);
    return c.type;
}

// Compares exactly, not by compatibility: a varchar(60) column where the registry wants 40 counts
// as different, and so does char(40). A column type outside the switch falls to the final false.
bool sameType(const dw::ColumnDef &want, const StoredColumn &have) {
    switch (want.type) {
    case dw::ColType::Char:
        return have.type == u"character varying" && have.length == want.width;
    case dw::ColType::LongVarchar:
        return have.type == u"text";
    case dw::ColType::Integer:
        return have.type == u"integer";
    case dw::ColType::Numeric:
        return have.type == u"numeric" && have.precision == want.width && have.scale == want.scale;
    case dw::ColType::Date:
        return have.type == u"date";
    }
    return false;
}

} // namespace

// Lets libpq split the string, then accepts just the four settings that the settings file can
// carry. Each refusal puts its reason in why, if given, and returns nullopt, so no partly filled
// info leaves the function.
std::optional<PgConnInfo> parsePgConnInfo(const QString &conninfo, QString *why) {
    auto refuse = [&](const QString &text) -> std::optional<PgConnInfo> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    char *err = nullptr;
    const QByteArray bytes = conninfo.toUtf8();
    // The option array belongs to libpq; the smart pointer frees it on every return below,
    // including the refusals inside the loop. The error text is a separate allocation, released
    // with PQfreemem once it has been copied.
    std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption *)> options(PQconninfoParse(bytes.constData(), &err),
                                                                           PQconninfoFree);
    if (!options) {
        const QString text = err ? QString::fromUtf8(err).trimmed() : QStringLiteral("无法解读");
        if (err)
            PQfreemem(err);
        return refuse(QStringLiteral("连接串有误：%1").arg(text));
    }
    PgConnInfo info;
    for (const PQconninfoOption *o = options.get(); o->keyword; ++o) {
        // The array lists every option libpq knows, and those absent from the string have a null
        // value. PQconninfoParse fills in no defaults, so what remains is what the user wrote.
        if (!o->val)
            continue;
        const QString key = QString::fromUtf8(o->keyword);
        const QString value = QString::fromUtf8(o->val);
        // Tested ahead of the general refusals so that the user learns where a password belongs.
        // The value itself is never put into the message.
        if (key == u"password")
            return refuse(QStringLiteral("连接串中含有口令（password），没有建立安装。vemb10 不把口令写进 vemb10.ini："
                                         "请去掉连接串中的口令，把它写进 libpq 的口令文件 ~/.pgpass，"
                                         "或在启动 vemb10 之前设置环境变量 PGPASSWORD。"));
        if (hasControlCharacter(value))
            return refuse(QStringLiteral("连接串中 %1 的值含有控制字符。").arg(key));
        if (key == u"host")
            info.host = value;
        else if (key == u"port")
            info.port = value;
        else if (key == u"dbname")
            info.dbname = value;
        else if (key == u"user")
            info.user = value;
        else
            return refuse(QStringLiteral("连接串中的 %1 不能写进 vemb10.ini：连接串只能给出 host、port、dbname 和 user。")
                              .arg(key));
    }
    if (info.dbname.trimmed().isEmpty())
        return refuse(QStringLiteral("连接串中没有数据库名（dbname）。"));
    if (info.host.contains(u','))
        return refuse(QStringLiteral("连接串只能给出一个 host。"));
    // An empty port is allowed and skips the range test. "0", "70000" and a list such as
    // "5432,5433" are all refused, the last because it does not convert to a number.
    if (!info.port.isEmpty()) {
        bool ok = false;
        const int port = info.port.toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return refuse(QStringLiteral("连接串中的 port 不是端口号：%1").arg(info.port));
    } else if (info.host.contains(u':')) {
        // Reached only without a port: host "::1" alone is refused, while "::1" with port 5432
        // passes.
        return refuse(QStringLiteral("host 是 IPv6 地址时，连接串中还要给出 port。"));
    }
    return info;
}

QByteArray pgIniContents(const PgConnInfo &info) {
    // The three values go in through one arg call, which substitutes in a single pass; a database
    // name containing "%2" therefore stays as it is instead of taking in the user name. The
    // password entries are written empty.
    const QString text = QStringLiteral("[profile vemb10]\r\n"
                                        "dbms=PostgreSQL\r\n"
                                        "database=%1\r\n"
                                        "userid=%2\r\n"
                                        "dbpass=\r\n"
                                        "logid=\r\n"
                                        "LogPassWord=\r\n"
                                        "servername=%3\r\n"
                                        "dbparm=\r\n"
                                        "\r\n"
                                        "[sjdr]\r\n"
                                        "lauto=0\r\n")
                             .arg(info.dbname, info.user, info.serverName());
    return text.toUtf8();
}

// Gives the transaction the same database, user and server name that pgIniContents writes, so the
// connection tried during installation matches the one described in the file. The password stays
// empty, leaving libpq to find it in its password file or the environment.
void applyPgConnInfo(rt::Transaction &tr, const PgConnInfo &info) {
    tr.DBMS = QStringLiteral("PostgreSQL");
    tr.Database = info.dbname;
    tr.UserID = info.user;
    tr.DBPass.clear();
    tr.LogID.clear();
    tr.LogPass.clear();
    tr.ServerName = info.serverName();
    tr.DBParm.clear();
    tr.AutoCommit = true;
}

// Compares the registry's tables with the columns found in the current schema and reports one
// overall state. Tables the registry does not know are ignored, so a schema holding only foreign
// tables counts as Empty.
SchemaCheck checkSchema(rt::Transaction &tr) {
    SchemaCheck out;
    // The tables where unqualified names land: the schema the tables of a
    // new installation are created in.
    QHash<QString, QHash<QString, StoredColumn>> stored;
    // Names are lowered here and again at each lookup, so letter case never causes a difference.
    // The join with information_schema.tables keeps views out; a view bearing a registry name does
    // not count as that table.
    const bool ok = tr.select(
        QStringLiteral("select lower(c.table_name), lower(c.column_name), c.data_type, c.character_maximum_length, "
                       "c.numeric_precision, c.numeric_scale from information_schema.columns c "
                       "join information_schema.tables t on t.table_schema = c.table_schema "
                       "and t.table_name = c.table_name "
                       "where c.table_schema = current_schema() and t.table_type = 'BASE TABLE'"),
        {}, [&](const QSqlRecord &r) {
            // The values are matched to the struct by position: type, length, precision, scale.
            // Reordering either the select list or the fields means changing the other too.
            StoredColumn c{r.value(2).toString(), intOr(r.value(3), -1), intOr(r.value(4), -1),
                           intOr(r.value(5), -1)};
            stored[r.value(0).toString()].insert(r.value(1).toString(), c);
            return true;
        });
    // The state is left at its initial value here; only the database's text is added.
    if (!ok) {
        out.detail = tr.SQLErrText;
        return out;
    }
    QStringList missing;
    QStringList present;
    for (const dw::TableDef &t : dw::tables()) {
        auto it = stored.constFind(t.qname().toLower());
        if (it == stored.constEnd()) {
            missing << t.qname();
            continue;
        }
        present << t.qname();
        // After the first difference the loop goes on merely to complete the missing and present
        // lists. Column checks stop, so the detail keeps naming the first table that differed.
        if (out.state == SchemaCheck::State::Different)
            continue;
        const QHash<QString, StoredColumn> &have = it.value();
        QString problem;
        for (const dw::ColumnDef &c : t.columns) {
            auto col = have.constFind(c.qname().toLower());
            if (col == have.constEnd()) {
                problem = QStringLiteral("缺少列 %1").arg(c.qname());
                break;
            }
            if (!sameType(c, col.value())) {
                problem = QStringLiteral("列 %1 的类型是 %2，应为 %3")
                              .arg(c.qname(), shownType(col.value()), c.sqlType(rt::Dbms::PostgreSQL));
                break;
            }
        }
        // Extra columns are looked for only once every expected column has been found with the
        // right type. Hash order is unspecified, so with several extras the one named may vary
        // between runs.
        if (problem.isEmpty()) {
            for (auto col = have.constBegin(); col != have.constEnd(); ++col) {
                if (!t.column(col.key())) {
                    problem = QStringLiteral("多出列 %1").arg(col.key());
                    break;
                }
            }
        }
        if (!problem.isEmpty()) {
            out.state = SchemaCheck::State::Different;
            out.detail = QStringLiteral("数据表 %1 的列与本系统的不同：%2").arg(t.qname(), problem);
        }
    }
    // Order matters: no table at all gives Empty, and any missing table gives Partial even when
    // another table was already marked Different, replacing that detail. Complete needs every
    // table present and no difference.
    if (present.isEmpty()) {
        out.state = SchemaCheck::State::Empty;
        out.detail.clear();
    } else if (!missing.isEmpty()) {
        out.state = SchemaCheck::State::Partial;
        out.detail = QStringLiteral("数据库中只有本系统的一部分数据表，缺少 %1").arg(shortList(missing));
    } else if (out.state != SchemaCheck::State::Different) {
        out.state = SchemaCheck::State::Complete;
    }
    return out;
}

// Runs in a fixed order: refuse an existing installation, parse the string, prepare the folder,
// stage the settings file, create or join the tables, write the other files, and put the settings
// file in place last. Message receives the text for the user on every path.
ProvisionResult newPgInstallation(const QString &dirIn, const QString &conninfo, QString *message) {
    auto say = [&](const QString &m) {
        if (message)
            *message = m;
    };
    const QString dir = QDir(dirIn).absolutePath();
    const QString iniPath = rt::joinPath(dir, QString::fromLatin1(kIniFile));
    if (QFileInfo::exists(iniPath) || QFileInfo::exists(rt::joinPath(dir, QStringLiteral("vemb10.db")))) {
        say(QStringLiteral("%1 中已有 vemb10 的安装（vemb10.ini 或 vemb10.db），没有做任何改动。").arg(dir));
        return ProvisionResult::AlreadyExists;
    }
    QString why;
    const std::optional<PgConnInfo> info = parsePgConnInfo(conninfo, &why);
    if (!info) {
        say(why);
        return ProvisionResult::Failed;
    }
    // Must be noted before mkpath, which also succeeds for a folder that already exists. It
    // decides whether a failed run may remove the folder again.
    const bool madeDir = !QFileInfo::exists(dir);
    if (!QDir().mkpath(dir)) {
        say(QStringLiteral("无法建立目录 %1。").arg(dir));
        return ProvisionResult::Failed;
    }
    sweepApplicationFolder(dir);
    const QString untouched = QStringLiteral("\n数据库没有改动，也没有写入 vemb10.ini。");
    auto failed = [&](const QString &text) {
        say(text);
        return ProvisionResult::Failed;
    };

    // The settings file is written first, beside its place, and moved there
    // only when the database work has committed.
    const ProvisionResult result = [&] {
        // The work sits in a lambda so that the file writer and the connection are destroyed on
        // return, before the folder is removed below; rmdir succeeds only on an empty folder.
        ProvisionResult result = ProvisionResult::Failed;
        rt::AtomicFileWriter ini(iniPath, true);
        // Staging the contents this early means a folder that cannot be written to stops the run
        // before the database is contacted.
        if (!ini.ok() || !ini.write(pgIniContents(*info)))
            return failed(QStringLiteral("无法写入 %1：%2").arg(iniPath, ini.error()));

        rt::Transaction tr;
        applyPgConnInfo(tr, *info);
        if (tr.Connect() != 0)
            return failed(QStringLiteral("无法连接 PostgreSQL 数据库 %1：%2%3").arg(info->dbname, tr.SQLErrText, untouched));

        {
            // Two first desks at once: the second waits here, then joins.
            rt::LockedScope scope(tr, registryTableNames());
            if (!scope.ok())
                return failed(QStringLiteral("无法开始数据库事务：%1%2").arg(tr.SQLErrText, untouched));
            // The check runs inside the locked scope, so its answer still holds when the tables
            // are created below. Checked before the lock, two desks could both see Empty.
            const SchemaCheck check = checkSchema(tr);
            switch (check.state) {
            case SchemaCheck::State::Error:
                return failed(QStringLiteral("无法读取数据库 %1 中的数据表：%2%3").arg(info->dbname, check.detail, untouched));
            case SchemaCheck::State::Partial:
            case SchemaCheck::State::Different:
                // The message already ends its sentence here, so mid(1) drops the line break that
                // starts the untouched text.
                return failed(QStringLiteral("不能使用数据库 %1：%2。%3")
                                  .arg(info->dbname, check.detail, untouched.mid(1)));
            case SchemaCheck::State::Complete:
                // Joining has written nothing; the rollback just ends the transaction.
                scope.rollback();
                result = ProvisionResult::Joined;
                break;
            case SchemaCheck::State::Empty: {
                QString err;
                // The steps stop at the first failure, and the commit is reached only with both
                // schema and seed rows in place. A failed commit sets no err, so the text is then
                // taken from the transaction.
                if (!createSchema(tr, &err) || !loadSeedRows(tr, &err) || !scope.commit()) {
                    if (err.isEmpty())
                        err = tr.SQLErrText;
                    return failed(QStringLiteral("在数据库 %1 中建立数据表失败：%2%3").arg(info->dbname, err, untouched));
                }
                result = ProvisionResult::Created;
                break;
            }
            }
        }
        // Comes after the block so that the locked scope ends while its connection is still open.
        tr.Disconnect();
        // From here on the tables stay whatever happens: another desk may
        // have joined them the moment they were committed.
        const QString kept = result == ProvisionResult::Created
                                 ? QStringLiteral("\n数据表和初始数据已建在数据库 %1 中，没有删除（其他工作站可能已在使用）；"
                                                  "排除问题后再运行一次本命令，即可加入这个数据库。")
                                       .arg(info->dbname)
                                 : untouched;
        QString err;
        if (!writeInstallationFiles(dir, &err))
            return failed(err + kept);
        // vemb10.ini appears last because its presence marks the folder as installed. If an
        // earlier step fails after the tables were created, a second run finds no ini, sees a
        // Complete schema and joins it.
        if (!ini.commit())
            return failed(QStringLiteral("无法写入 %1：%2%3").arg(iniPath, ini.error(), kept));
        return result;
    }();
    if (result == ProvisionResult::Failed) {
        // The writer has taken its temporary file away by now.
        if (madeDir)
            QDir().rmdir(dir);
        return result;
    }
    QString picErr;
    // Missing pictures only give a warning on stderr; the settings file is already in place, and
    // the result stays Created or Joined.
    if (!installPictures(dir, &picErr))
        std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("没有复制界面图片：%1").arg(picErr)));
    if (result == ProvisionResult::Created)
        say(QStringLiteral("已在 %1 建立新的安装（vemb10.ini），数据表和初始数据建在 PostgreSQL 数据库 %2 中。")
                .arg(dir, info->dbname));
    else
        say(QStringLiteral("PostgreSQL 数据库 %1 中已有 vemb10 的全部数据表：已加入这个数据库，只在 %2 写入了 vemb10.ini。")
                .arg(info->dbname, dir));
    return result;
}

} // namespace vemb
