#include "runtime/writelock.h"

#include "runtime/datastore.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <algorithm>
#include <vector>

namespace rt {
namespace {

// The first key of every advisory lock this system takes ("VEMB").
constexpr int kLockClass = 0x56454D42;

enum class OdbcServer { Unknown, PostgreSQL, SQLite, Other };

const char *const kServerProperty = "vemb10OdbcServer";

// The database behind an ODBC connection, as found out by serverBehind().
OdbcServer knownServer(Transaction &tr) {
    QSqlDriver *driver = tr.database().driver();
    if (!driver)
        return OdbcServer::Other;
    const QVariant v = driver->property(kServerProperty);
    return v.isValid() ? static_cast<OdbcServer>(v.toInt()) : OdbcServer::Unknown;
}

// Asks the database behind an ODBC connection what it is, once per
// connection, and keeps the answer on its driver.  Outside a transaction:
// a read there would hold SQLite's read lock until the transaction ends.
void findServerBehind(Transaction &tr) {
    if (tr.dbms() != Dbms::ODBC || tr.inTransaction() || !tr.isConnected() ||
        knownServer(tr) != OdbcServer::Unknown)
        return;
    auto answers = [&](const char *sql, const char *prefix) {
        QSqlQuery q(tr.database());
        return q.exec(QString::fromLatin1(sql)) && q.next() &&
               (!prefix || q.value(0).toString().startsWith(QLatin1String(prefix)));
    };
    OdbcServer server = OdbcServer::Other;
    if (answers("select version()", "PostgreSQL"))
        server = OdbcServer::PostgreSQL;
    else if (answers("select sqlite_version()", nullptr))
        server = OdbcServer::SQLite;
    tr.database().driver()->setProperty(kServerProperty, static_cast<int>(server));
}

} // namespace

int lockKey(const QString &kind) {
    // FNV-1a over the lower-case name: the same number on every desk.
    quint32 h = 2166136261u;
    for (char c : kind.trimmed().toLower().toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

bool lockKinds(Transaction &tr, const QStringList &kinds) {
    if (!tr.inTransaction() || kinds.isEmpty())
        return true;
    bool advisory = false;
    switch (tr.dbms()) {
    case Dbms::PostgreSQL:
        advisory = true;
        break;
    case Dbms::ODBC:
        switch (knownServer(tr)) {
        case OdbcServer::PostgreSQL:
            advisory = true;
            break;
        case OdbcServer::SQLite:
            // The driver begins its transactions deferred: a statement that
            // writes (and changes nothing) takes the file's write lock now,
            // before the action reads, as BEGIN IMMEDIATE does.
            if (!tr.exec(QStringLiteral("delete from %1 where 1 = 0").arg(kinds.front())))
                return false;
            break;
        case OdbcServer::Unknown:
        case OdbcServer::Other:
            break;
        }
        break;
    case Dbms::SQLite:   // the transaction holds the write lock already
    case Dbms::None:
        break;
    }
    if (!advisory)
        return true;
    // One fixed order for every action: no two can wait for each other.
    std::vector<int> keys;
    for (const QString &k : kinds)
        keys.push_back(lockKey(k));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (int key : keys) {
        if (!tr.select(QStringLiteral("select 1 from pg_advisory_xact_lock(?, ?)"), {kLockClass, key},
                       [](const QSqlRecord &) { return true; }))
            return false;
    }
    tr.setOk();
    return true;
}

namespace {
Transaction &withServerKnown(Transaction &t) {
    findServerBehind(t);
    return t;
}
} // namespace

LockedScope::LockedScope(Transaction &t, const QStringList &kinds)
    : m_scope(withServerKnown(t)), m_ok(m_scope.ok() && lockKinds(t, kinds)) {}

bool UpdateStoresLocked(const QStringList &kinds, std::initializer_list<DataStore *> stores) {
    Transaction *tr = nullptr;
    for (DataStore *s : stores) {
        if (!s->transObject() || (tr && s->transObject() != tr))
            return false;
        tr = s->transObject();
    }
    if (!tr)
        return true;
    if (tr->inTransaction()) {
        tr->setError(QStringLiteral("UpdateStoresLocked 不能在已打开的事务中调用。"));
        return false;
    }
    {
        LockedScope scope(*tr, kinds);
        if (!scope.ok())
            return false;
        for (DataStore *s : stores)
            if (s->Update() != 1)
                return false;
        if (!scope.commit())
            return false;
    }
    for (DataStore *s : stores)
        s->ResetUpdate();
    return true;
}

} // namespace rt
