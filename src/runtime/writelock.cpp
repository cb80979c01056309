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

// Whether the server behind an ODBC connection is PostgreSQL, asked once
// per connection and kept on its driver.
bool odbcServerIsPostgres(Transaction &tr) {
    QSqlDriver *driver = tr.database().driver();
    if (!driver)
        return false;
    const char *property = "vemb10ServerIsPostgres";
    QVariant known = driver->property(property);
    if (!known.isValid()) {
        // A server that knows no version() is not PostgreSQL; a failed
        // statement there leaves the transaction usable.
        QSqlQuery q(tr.database());
        const bool pg = q.exec(QStringLiteral("select version()")) && q.next() &&
                        q.value(0).toString().startsWith(QLatin1String("PostgreSQL"));
        known = pg;
        driver->setProperty(property, known);
    }
    return known.toBool();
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
    bool advisory = false;
    switch (tr.dbms()) {
    case Dbms::PostgreSQL:
        advisory = true;
        break;
    case Dbms::ODBC:
        advisory = tr.inTransaction() && odbcServerIsPostgres(tr);
        break;
    case Dbms::SQLite:   // the transaction holds the write lock already
    case Dbms::None:
        break;
    }
    if (!advisory || !tr.inTransaction() || kinds.isEmpty())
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

LockedScope::LockedScope(Transaction &t, const QStringList &kinds)
    : m_scope(t), m_ok(m_scope.ok() && lockKinds(t, kinds)) {}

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
