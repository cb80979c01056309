// Retrieve and Update: the DataStore and its database.  Over SQLite both go
// through the driver's own connection (datastore_sqlite.cpp); other
// databases go through the Qt driver.  Update plans its statements here and
// runs them through a write path (storewriter.h).

#include "runtime/datastore.h"
#include "runtime/datastore_p.h"

#include "runtime/storewriter.h"
#include "runtime/transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>
#include <string>
#include <unordered_map>

namespace rt {

using detail::CellsBuilder;
using detail::CellView;
using detail::StoreRow;

namespace {

// Key bytes of a row's key cells, for comparing keys.
QByteArray keyBytes(const detail::Block &block, qsizetype n, const std::vector<int> &keys) {
    // Tag and length go before the data of each cell, so the keys ("ab", "c") and ("a", "bc") give
    // different bytes, and a null differs from an empty text. Key columns count from 1, cellAt
    // from 0.
    QByteArray k;
    for (int c : keys) {
        const CellView v = detail::cellAt(block, n, c - 1);
        k += static_cast<char>(v.tag);
        const quint32 len = static_cast<quint32>(v.size);
        k.append(reinterpret_cast<const char *>(&len), sizeof len);
        k.append(v.data, v.size);
    }
    return k;
}


} // namespace

// ---- retrieval -----------------------------------------------------------------------

long DataStore::Retrieve(const QVariantList &args) {
    // Wraps the return value so that the retrieve-end handler hears of failures as well, with -1.
    auto finish = [&](long n) {
        if (m_retrieveEnd)
            m_retrieveEnd(n);
        return n;
    };
    if (!m_def) {
        setError(QStringLiteral("没有数据窗口定义。"));
        return finish(-1);
    }
    if (!m_tr || !m_tr->isConnected()) {
        setError(QStringLiteral("没有连接数据库。"));
        if (m_tr)
            m_tr->setError(m_error);
        return finish(-1);
    }
    const int start = m_retrieveStart ? m_retrieveStart() : 0;
    // A 1 from the start handler calls the retrieval off before anything has changed, without
    // running the end handler. A 2 keeps the present rows, and the fetched ones are appended to
    // them.
    if (start == 1)
        return RowCount();

    notifyReset(true);
    if (start != 2)
        clearRows();
    // Common exit for failures after the reset has been announced. It drops all rows, including
    // those kept by a 2 from the start handler, and sends the closing notifyReset that the
    // observers wait for.
    auto failText = [&](const QString &text, long code) {
        m_tr->setError(text, code);
        setError(text);
        clearRows();
        notifyReset(false);
        return finish(-1);
    };
    auto fail = [&](const QSqlError &e) { return failText(databaseErrorText(e), e.nativeErrorCode().toLong()); };
    long fetched = 0;
    bool cancelled = false;
    if (sqlite3 *fast = directSqlite(*m_tr)) {
        QString err;
        const bool ok = detail::sqliteRetrieve(fast, m_select, args, m_def->columns, arena(), [&](detail::Block &&block) {
            StoreRow r = newRow(RowStatus::NotModified);
            r.cur = std::move(block);
            // Original and current values start out equal. Update later finds the stored row
            // through orig, however cur has been edited.
            r.orig = r.cur;
            m_primary.push_back(std::move(r));
            ++fetched;
            // Returning false stops the fetch, and so does a 1 from the row handler. The flag
            // tells a cancel, which drops the rows, from a stop asked for by the handler.
            if ((fetched & 4095) == 0 && !progress(fetched, 0)) {
                cancelled = true;
                return false;
            }
            return !(m_retrieveRow && m_retrieveRow(RowCount()) == 1);
        }, &err);
        if (cancelled)
            return failText(m_error, 0);
        if (!ok)
            return failText(err, 0);
    } else {
        QSqlQuery q(m_tr->database());
        // The rows are read once from front to back, so the driver need not cache them.
        q.setForwardOnly(true);
        if (!q.prepare(m_select))
            return fail(q.lastError());
        for (const QVariant &a : args)
            q.addBindValue(a);
        if (!q.exec())
            return fail(q.lastError());
        const qsizetype n = static_cast<qsizetype>(m_columnCount);
        // The loop below reads n values by position, so a shorter result must be refused here.
        // Extra columns are ignored.
        if (q.record().count() < n) {
            QSqlError e(QStringLiteral("查询返回%1列，数据窗口%2有%3列。")
                            .arg(q.record().count())
                            .arg(m_def->name)
                            .arg(n));
            return fail(e);
        }
        CellsBuilder b;
        const auto &cols = m_def->columns;
        while (q.next()) {
            b.start(m_columnCount);
            for (qsizetype i = 0; i < n; ++i)
                detail::dbCell(b, q.value(static_cast<int>(i)), cols[static_cast<size_t>(i)]);
            StoreRow r = newRow(RowStatus::NotModified);
            r.cur = b.finish(arena());
            r.orig = r.cur;
            m_primary.push_back(std::move(r));
            ++fetched;
            if ((fetched & 4095) == 0 && !progress(fetched, 0))
                return failText(m_error, 0);
            if (m_retrieveRow && m_retrieveRow(RowCount()) == 1)
                break;
        }
        // next() returns false at the end and on an error alike, so the error has to be asked for.
        if (q.lastError().isValid())
            return fail(q.lastError());
    }
    if (!progress(fetched, fetched))
        return failText(m_error, 0);
    // Runs once after the last row rather than for each one. The result may therefore be smaller
    // than fetched, and SQLCode 100 depends on fetched alone: 10 rows that are all filtered out
    // return 0 but do not set 100.
    applyFilterAndSortQuietly();
    m_tr->setOk(fetched);
    if (fetched == 0)
        m_tr->SQLCode = 100;
    notifyReset(false);
    return finish(RowCount());
}

// ---- update ----------------------------------------------------------------------------

namespace {

using detail::Statement;

// One statement of an Update to run: its shape and the row it writes.
struct Op {
    // The shape is an index into the statement list. The row points into a buffer of the store, so
    // no buffer may gain, lose or move rows until the Update has run.
    int shape;
    const StoreRow *row;
};

} // namespace

// Plans all statements first and then runs them in one transaction, so a conflict found while
// planning costs no database work. Returns 1 or -1. Row statuses and the delete buffer are left
// alone even on success: ResetUpdate clears them, and without it the next Update would write the
// same rows again.
int DataStore::Update() {
    if (!m_def) {
        setError(QStringLiteral("没有数据窗口定义。"));
        return -1;
    }
    if (!m_tr || !m_tr->isConnected()) {
        setError(QStringLiteral("没有连接数据库。"));
        if (m_tr)
            m_tr->setError(m_error);
        return -1;
    }
    const DataWindowDef &def = *m_def;
    const qsizetype n = static_cast<qsizetype>(m_columnCount);

    std::vector<int> keys;
    for (const QString &k : def.keyColumns) {
        // Column numbers count from 1, which leaves 0 to mean that the key column was not found.
        const int c = resolve(k);
        if (!c)
            return -1;
        keys.push_back(c);
    }
    std::vector<int> updatable;
    for (size_t i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].updatable)
            updatable.push_back(static_cast<int>(i) + 1);
    auto colName = [&](int c) { return def.columns[static_cast<size_t>(c) - 1].name; };

    // Each distinct statement is kept once and found again by its id, so rows that change the same
    // columns share one, and the writer receives the complete list up front.
    std::vector<Statement> shapes;
    std::unordered_map<std::string, int> shapeOf;
    // One character for each key column, 1 for a null. For keys a and b with b null the mask is 01
    // and the condition becomes "a = ? and b is null", because in SQL "b = null" matches no row.
    // The mask is part of the statement id for this reason.
    auto keyNulls = [&](const StoreRow &r) {
        std::string mask;
        for (int k : keys)
            mask += detail::cellAt(r.orig, n, k - 1).tag == detail::TagNull ? '1' : '0';
        return mask;
    };
    auto addWhere = [&](Statement &sh, const std::string &mask) {
        QStringList parts;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (mask[i] == '1') {
                parts << colName(keys[i]) + QStringLiteral(" is null");
            } else {
                parts << colName(keys[i]) + QStringLiteral(" = ?");
                // True binds the original value, so the row is found under its stored key even
                // after the key was edited.
                sh.args.push_back({keys[i], true});
            }
        }
        sh.sql += QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
    };
    auto deleteShape = [&](const StoreRow &r) {
        const std::string mask = keyNulls(r);
        const std::string id = "D" + mask;
        auto it = shapeOf.find(id);
        if (it != shapeOf.end())
            return it->second;
        Statement sh{QStringLiteral("delete from ") + def.updateTable, {}, true};
        addWhere(sh, mask);
        shapes.push_back(std::move(sh));
        return shapeOf[id] = static_cast<int>(shapes.size()) - 1;
    };
    // Writes all updatable columns whether filled or not, so a single statement fits every new
    // row.
    auto insertShape = [&]() {
        auto it = shapeOf.find("I");
        if (it != shapeOf.end())
            return it->second;
        QStringList names, marks;
        Statement sh{QString(), {}, false};
        for (int c : updatable) {
            names << colName(c);
            marks << QStringLiteral("?");
            sh.args.push_back({c, false});
        }
        sh.sql = QStringLiteral("insert into %1 (%2) values (%3)")
                     .arg(def.updateTable, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        shapes.push_back(std::move(sh));
        return shapeOf["I"] = static_cast<int>(shapes.size()) - 1;
    };
    // An UPDATE of the changed columns (all updatable ones when no item is
    // marked); -1 when nothing written changed.
    auto updateShape = [&](const StoreRow &r) {
        std::vector<int> cols;
        for (int c : updatable)
            if (r.modified.empty() || r.itemModified(c))
                cols.push_back(c);
        if (cols.empty())
            return -1;
        const std::string mask = keyNulls(r);
        // The id names the null mask and the written columns: a row with one non-null key and
        // changes in columns 2 and 3 gets U0:2,3, and shares its statement with others of that id.
        std::string id = "U" + mask + ":";
        for (int c : cols)
            id += std::to_string(c) + ",";
        auto it = shapeOf.find(id);
        if (it != shapeOf.end())
            return it->second;
        Statement sh{QString(), {}, true};
        QStringList sets;
        // The values of the set part are bound before those of the where part that addWhere
        // appends, matching the order of the question marks.
        for (int c : cols) {
            sets << colName(c) + QStringLiteral(" = ?");
            sh.args.push_back({c, false});
        }
        sh.sql = QStringLiteral("update %1 set %2").arg(def.updateTable, sets.join(QStringLiteral(", ")));
        addWhere(sh, mask);
        shapes.push_back(std::move(sh));
        return shapeOf[id] = static_cast<int>(shapes.size()) - 1;
    };

    // Asked only when a row really needs writing, so a store without an update table still returns
    // 1 if it has no changes.
    auto needTable = [&]() {
        if (def.updateTable.isEmpty() || updatable.empty()) {
            setError(QStringLiteral("数据窗口%1不能更新数据库。").arg(def.name));
            return false;
        }
        return true;
    };
    auto needKeys = [&]() {
        if (keys.empty()) {
            setError(QStringLiteral("数据窗口%1没有关键字列，不能更新或删除。").arg(def.name));
            return false;
        }
        return true;
    };

    // Stored rows whose key changed to the original key of another stored
    // row (a swap or a chain) cannot be updated in place one by one: each
    // UPDATE would also hit the other row.  They are deleted first and
    // inserted again after the other updates.
    std::unordered_map<std::string, int> origKeys;
    auto keyOf = [&](const detail::Block &block) {
        const QByteArray k = keyBytes(block, n, keys);
        return std::string(k.constData(), static_cast<size_t>(k.size()));
    };
    auto keyChanged = [&](const StoreRow &r) {
        // The modified mark alone is not enough: a key typed over with the same value is marked
        // too, so the bytes are compared as well.
        for (int k : keys)
            if (r.itemModified(k) && keyBytes(r.cur, n, {k}) != keyBytes(r.orig, n, {k}))
                return true;
        return false;
    };
    // Rows hidden by the filter are written like the visible ones.
    const std::vector<const std::vector<StoreRow> *> live = {&m_primary, &m_filter};
    bool anyKeyChange = false;
    for (const auto *buf : live)
        for (const StoreRow &r : *buf)
            if (r.status == RowStatus::DataModified && !keys.empty() && keyChanged(r))
                anyKeyChange = true;
    // The map of original keys costs an entry for each stored row, so it is built only if some key
    // changed. New rows are left out because the database has no such row yet, and rows of the
    // delete buffer because their deletes run before any update.
    if (anyKeyChange) {
        for (const auto *buf : live)
            for (const StoreRow &r : *buf)
                if (r.status == RowStatus::NotModified || r.status == RowStatus::DataModified)
                    ++origKeys[keyOf(r.orig)];
    }

    std::vector<Op> deletes, updates, reinserts, inserts;
    for (const StoreRow &r : m_delete) {
        // These rows never reached the database, so there is nothing to delete.
        if (r.status == RowStatus::New || r.status == RowStatus::NewModified)
            continue;
        if (!needTable() || !needKeys())
            return -1;
        deletes.push_back({deleteShape(r), &r});
    }
    for (const auto *buf : live) {
        for (const StoreRow &r : *buf) {
            if (r.status == RowStatus::NewModified) {
                if (!needTable())
                    return -1;
                inserts.push_back({insertShape(), &r});
            } else if (r.status == RowStatus::DataModified) {
                if (!needTable() || !needKeys())
                    return -1;
                if (anyKeyChange && keyChanged(r)) {
                    // Example with the changes 1 to 2 and 2 to 3: key 2 is still an original key,
                    // so the first row is deleted and inserted again, while the second is a plain
                    // update as nobody held 3. The run is then delete 1, update 2 to 3, insert 2.
                    // In a swap of 1 and 2 both rows take the delete and insert path.
                    auto it = origKeys.find(keyOf(r.cur));
                    if (it != origKeys.end() && it->second > 0) {
                        // The new insert writes only the updatable columns, so anything else in
                        // the table row would be lost with the delete. That is why wholeRow is
                        // required.
                        if (!def.wholeRow) {
                            setError(QStringLiteral("关键字的修改互相冲突（%1），不能存储。").arg(def.name));
                            return -1;
                        }
                        deletes.push_back({deleteShape(r), &r});
                        reinserts.push_back({insertShape(), &r});
                        continue;
                    }
                }
                const int sh = updateShape(r);
                // -1 means that only columns that are not written have changed, and the row needs
                // no statement.
                if (sh >= 0)
                    updates.push_back({sh, &r});
            }
        }
    }
    if (deletes.empty() && updates.empty() && inserts.empty() && reinserts.empty())
        return 1;

    TransactionScope scope(*m_tr);
    if (!scope.ok()) {
        setError(m_tr->SQLErrText);
        return -1;
    }
    auto failWith = [&](const QString &text) {
        m_tr->setError(text);
        setError(text);
        return false;
    };
    {
        // Held in an inner block so that the writer and its statements are gone before the commit
        // below.
        std::unique_ptr<detail::StoreWriter> writer = detail::storeWriter(*m_tr, def, shapes);
        auto run = [&](const Op &op) {
            const Statement &sh = shapes[static_cast<size_t>(op.shape)];
            const detail::RowValues row(*op.row, n);
            if (m_sqlPreview) {
                QVariantList values;
                for (const detail::BoundColumn &a : sh.args)
                    values << row.value(a.col, a.original);
                const int rc = m_sqlPreview(sh.sql, values);
                // The preview handler may answer 1 to fail the whole Update, or 2 to skip just
                // this statement, which then counts as done without its row being checked.
                if (rc == 1)
                    return failWith(QStringLiteral("存储被取消。"));
                if (rc == 2)
                    return true;
            }
            const long changed = writer->run(op.shape, row);
            if (changed < 0)
                return failWith(writer->error());
            // Set for updates and deletes. No row hit means the stored row is gone or its key has
            // changed, and more than one means the key is not unique. Both end in a rollback, so
            // the extra rows stay unchanged too.
            if (sh.mustHitRow && changed == 0)
                return failWith(QStringLiteral("要存储的行在数据库中已不存在（可能已被修改或删除）。"));
            if (sh.mustHitRow && changed != 1)
                return failWith(QStringLiteral("表%1中有%2行的关键字与要存储的行相同，不能存储。")
                                    .arg(def.updateTable)
                                    .arg(changed));
            return true;
        };
        const qint64 total = static_cast<qint64>(deletes.size() + updates.size() + reinserts.size() + inserts.size());
        qint64 done = 0;
        auto step = [&](const Op &op) {
            if (!run(op))
                return false;
            if ((++done & 4095) == 0 && !progress(done, total))
                return failWith(m_error);
            return true;
        };
        bool ok = true;
        // The order avoids key clashes: deletes free their keys, updates move rows on, and only
        // then do the reinserts take the keys left behind. New rows come last and may use any key
        // freed before.
        for (const auto *list : {&deletes, &updates, &reinserts}) {
            for (const Op &op : *list) {
                if (!(ok = step(op)))
                    break;
            }
            if (!ok)
                break;
        }
        if (ok && !inserts.empty()) {
            // All inserts share one statement, so the first entry's shape holds for the whole
            // list.
            const int insertShapeNo = inserts.front().shape;
            std::vector<const StoreRow *> fresh;
            fresh.reserve(inserts.size());
            for (const Op &op : inserts)
                fresh.push_back(op.row);
            ok = writeNewRows(*writer, fresh, [&](const StoreRow &r) { return step(Op{insertShapeNo, &r}); }, done,
                              total);
        }
        if (!ok || !progress(total, total)) {
            // Roll back before the statements go: a server frees them only
            // outside the failed transaction.
            const QString text = ok ? m_error : m_tr->SQLErrText;
            scope.rollback();
            m_tr->setError(text);
            setError(text);
            return -1;
        }
    }
    if (!scope.commit()) {
        setError(m_tr->SQLErrText);
        return -1;
    }
    m_tr->setOk();
    return 1;
}

// Tries the bulk path first and otherwise inserts row by row through insertOne, which reports its
// own errors. The argument done is the number of statements already run, so progress continues
// from there instead of starting again at 0.
bool DataStore::writeNewRows(detail::StoreWriter &writer, const std::vector<const StoreRow *> &rows,
                             const std::function<bool(const StoreRow &row)> &insertOne, qint64 done, qint64 total) {
    // A write path may take them in one go (PostgreSQL's COPY), unless each
    // statement is to be previewed.
    if (!m_sqlPreview) {
        // Built by the same rule and in the same order as the columns of the single insert, so
        // both paths write the same values.
        std::vector<int> columns;
        for (size_t i = 0; i < m_def->columns.size(); ++i)
            if (m_def->columns[i].updatable)
                columns.push_back(static_cast<int>(i) + 1);
        std::vector<detail::RowValues> values;
        values.reserve(rows.size());
        for (const StoreRow *r : rows)
            values.emplace_back(*r, static_cast<qsizetype>(m_columnCount));
        const detail::BulkResult written =
            writer.insertAll(columns, values, [&](qint64 sent) { return progress(done + sent, total); });
        switch (written) {
        case detail::BulkResult::Written:
            return true;
        case detail::BulkResult::Failed:
        case detail::BulkResult::Stopped: {
            // Told only now that the bulk insert has ended: the transaction
            // object may restart the server's transaction.
            const QString text = written == detail::BulkResult::Stopped ? m_error : writer.error();
            m_tr->setError(text);
            setError(text);
            return false;
        }
        // The loop below then inserts every row, so a writer may answer this only if it has
        // written none of them.
        case detail::BulkResult::Unavailable:
            break;
        }
    }
    for (const StoreRow *r : rows)
        if (!insertOne(*r))
            return false;
    return true;
}

// Makes the current values the new original state. It belongs after a successful commit: called
// earlier, a rollback would leave the store believing its changes were saved, and the next Update
// would skip them.
int DataStore::ResetUpdate() {
    for (auto *buf : {&m_primary, &m_filter}) {
        for (StoreRow &r : *buf) {
            // A row still marked New has had nothing written for it, so it keeps its status.
            if (r.status == RowStatus::New)
                continue;
            r.status = RowStatus::NotModified;
            r.orig = r.cur;
            r.modified.clear();
        }
    }
    m_delete.clear();
    rowsMoved(Buffer::Delete, 0);
    return 1;
}

// Saves several stores in one transaction, in the order given. All of them must use the same
// transaction object, which is checked before anything is written. An empty list counts as
// success.
bool UpdateStores(std::initializer_list<DataStore *> stores) {
    Transaction *tr = nullptr;
    for (DataStore *s : stores) {
        if (!s->transObject())
            return false;
        if (tr && s->transObject() != tr)
            return false;
        tr = s->transObject();
    }
    if (!tr)
        return true;
    // A copy, because the array behind an initializer_list ends with the call while the callback
    // below may run later. Only the pointers are copied, so the stores must still exist when the
    // commit comes.
    const std::vector<DataStore *> all(stores);
    {
        TransactionScope scope(*tr);
        if (!scope.ok())
            return false;
        // The first failure leaves without a commit and before the callback is registered, so all
        // stores keep their statuses and can be updated again.
        for (DataStore *s : all)
            if (s->Update() != 1)
                return false;
        // Inside a caller's transaction the statuses are reset once the
        // caller's commit has gone through, and never when it rolls back.
        tr->afterCommit([all] {
            for (DataStore *s : all)
                s->ResetUpdate();
        });
        if (!scope.commit())
            return false;
    }
    return true;
}

} // namespace rt
