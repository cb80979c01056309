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

namespace {

// Takes the locks of the kinds for the open transaction.  False with
// SQLErrText when the server refused or the wait ran out.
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
    // The wait for another desk's lock is bounded here as well, whatever
    // the connection was opened with (ODBC).
    if (!tr.exec(QStringLiteral("SET LOCAL lock_timeout = %1").arg(lockWait())))
        return false;
    for (int key : keys) {
        if (!tr.select(QStringLiteral("select 1 from pg_advisory_xact_lock(?, ?)"), {kLockClass, key},
                       [](const QSqlRecord &) { return true; }))
            return false;
    }
    tr.setOk();
    return true;
}

} // namespace

LockedScope::LockedScope(Transaction &t, const QStringList &kinds, const Recheck &recheck) : m_t(t) {
    QStringList wanted;
    for (const QString &k : kinds)
        wanted << k.trimmed().toLower();
    wanted.removeDuplicates();
    if (t.inTransaction()) {
        // A part of a locked action that holds every lock this part needs
        // joins it; anything else would take locks half-way, and fails the
        // open unit as well: it must not commit what it wrote without them.
        const QStringList &held = t.heldLocks();
        const bool covered = std::all_of(wanted.begin(), wanted.end(), [&](const QString &k) { return held.contains(k); });
        if (!covered || t.inReadTransaction()) {
            t.setError(QStringLiteral("加锁的操作不能在已打开的事务中开始（程序错误），操作没有进行。"));
            return;
        }
        m_begun = t.begin();
    } else {
        findServerBehind(t);
        m_begun = t.begin();
        if (!m_begun || !lockKinds(t, wanted))
            return;
        t.setHeldLocks(wanted);
    }
    if (!m_begun)
        return;
    if (recheck) {
        const QString refusal = recheck(t);
        if (!refusal.isEmpty()) {
            rollback();
            m_refusal = refusal;
            t.setError(refusal);
            return;
        }
        if (t.isRollbackOnly())   // the re-check's own statement failed
            return;
    }
    m_ok = true;
}

LockedScope::~LockedScope() { rollback(); }

bool LockedScope::commit() {
    if (!m_ok) {
        rollback();
        return false;
    }
    m_done = true;
    return m_t.commit();
}

void LockedScope::rollback() {
    if (m_begun && !m_done)
        m_t.rollback();
    m_done = true;
}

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
