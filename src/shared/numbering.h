#pragma once
// A transaction for work that issues numbers (an export's batch, an
// import's registration numbers, a renumbering): two such transactions of
// one kind never run at once, so the greatest number a transaction reads is
// still the greatest when it writes the next one.
//
// On SQLite the transaction takes the database's write lock when it begins
// (BEGIN IMMEDIATE); on PostgreSQL it takes a transaction-level advisory
// lock for its kind of number; other databases get a plain transaction.
// The primary key stays the last guard: a collision fails the transaction.
//
//   NumberingTransaction t(tr, NumberKind::ExportBatch);
//   if (!t.ok()) ...t.error()...
//   ... read the greatest number, write ...
//   if (!t.commit()) ...                // rolled back; t.error() says why
//   // a transaction neither committed nor rolled back rolls back
//
// On SQLite the statements run inside the transaction only through the
// transaction object's exec/select (or the direct connection); a DataStore
// Update would try to open a transaction of its own and fail.

#include "runtime/transaction.h"

#include <QString>

namespace vemb {

enum class NumberKind : int {
    ExportBatch = 1,        // dcqkk.dcpc
    RegistrationNumber = 2, // vemb.item_4
    AwardBatch = 3,
};

class NumberingTransaction {
public:
    NumberingTransaction(rt::Transaction &tr, NumberKind kind);
    ~NumberingTransaction();
    NumberingTransaction(const NumberingTransaction &) = delete;
    NumberingTransaction &operator=(const NumberingTransaction &) = delete;

    bool ok() const { return m_open; }
    const QString &error() const { return m_error; }
    bool commit();
    void rollback();

private:
    rt::Transaction &m_tr;
    bool m_open = false;
    bool m_sqlite = false;   // BEGIN IMMEDIATE issued here, not through tr.begin()
    QString m_error;
};

} // namespace vemb
