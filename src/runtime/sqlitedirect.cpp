// The direct path to the SQLite connection that the Qt driver opened.

#include "runtime/transaction.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <atomic>
#include <sqlite3.h>

namespace rt {
namespace {

std::atomic<bool> g_enabled{true};

// The driver must use this very library: compare its version with ours.
bool sameLibrary(Transaction &tr) {
    static std::atomic<int> answer{-1};   // the process has one SQLite library
    if (answer.load() < 0) {
        QSqlQuery q(tr.database());
        answer = q.exec(QStringLiteral("select sqlite_version()")) && q.next() &&
                 q.value(0).toString() == QString::fromLatin1(sqlite3_libversion());
    }
    return answer.load() == 1;
}

} // namespace

void setDirectSqliteEnabled(bool enabled) { g_enabled = enabled; }

sqlite3 *directSqlite(Transaction &tr) {
    if (!g_enabled || tr.dbms() != Dbms::SQLite || !tr.isConnected())
        return nullptr;
    const QVariant h = tr.database().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    sqlite3 *db = *static_cast<sqlite3 *const *>(h.constData());
    return db && sameLibrary(tr) ? db : nullptr;
}

} // namespace rt
