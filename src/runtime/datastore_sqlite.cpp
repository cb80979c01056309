// The DataStore's direct path to SQLite: Retrieve and Update of large
// stores go straight to the connection that the Qt driver opened, without a
// QVariant per value.  The statements run on the same connection, so they
// are inside the caller's transaction like every other statement.

#include "runtime/datastore_p.h"

#include "runtime/sqlitebulk.h"
#include "runtime/tabtext.h"
#include "runtime/transaction.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <atomic>
#include <cmath>
#include <sqlite3.h>

namespace rt::detail {
namespace {

QString errorOf(sqlite3 *db) { return systemErrorText(QString::fromUtf8(sqlite3_errmsg(db))); }

bool isAscii(const unsigned char *p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] >= 0x80)
            return false;
    return true;
}

void textCell(CellsBuilder &b, const unsigned char *p, int n) {
    if (isAscii(p, n))
        b.ascii(reinterpret_cast<const char *>(p), n);
    else
        b.text(QString::fromUtf8(reinterpret_cast<const char *>(p), n));
}

// A value of the database, kept in the column's type as the Qt path keeps
// it (see dbCell in datastore.cpp).
void sqliteCell(CellsBuilder &b, sqlite3_stmt *st, int i, const DwColumn &col) {
    const int type = sqlite3_column_type(st, i);
    if (type == SQLITE_NULL) {
        b.null();
        return;
    }
    switch (col.type) {
    case ColType::Char:
    case ColType::LongVarchar:
        if (type == SQLITE_FLOAT) {
            b.text(QString::fromLatin1(formatPlainNumber(sqlite3_column_double(st, i), 15)));
        } else {
            const unsigned char *p = sqlite3_column_text(st, i);
            textCell(b, p, sqlite3_column_bytes(st, i));
        }
        return;
    case ColType::Integer:
    case ColType::Numeric: {
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(st, i);
            if (col.type == ColType::Integer)
                b.integer(v);
            else
                b.number(static_cast<double>(v));
            return;
        }
        if (type == SQLITE_FLOAT) {
            numberCell(b, sqlite3_column_double(st, i), col);
        } else {
            const unsigned char *p = sqlite3_column_text(st, i);
            const int n = sqlite3_column_bytes(st, i);
            numberCellFromText(b, QString::fromUtf8(reinterpret_cast<const char *>(p), n), col);
        }
        return;
    }
    case ColType::Date: {
        const unsigned char *p = sqlite3_column_text(st, i);
        const int n = sqlite3_column_bytes(st, i);
        const QString s = QString::fromUtf8(reinterpret_cast<const char *>(p), n);
        const QDate d = parseIsoDate(s);
        if (d.isValid())
            b.date(d);
        else if (s.isEmpty())
            b.null();
        else
            b.text(s);
        return;
    }
    }
    b.null();
}

int bindVariant(sqlite3_stmt *st, int i, const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, i);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Bool:
        return sqlite3_bind_int64(st, i, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, i, v.toDouble());
    case QMetaType::QDate: {
        const QByteArray iso = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        return sqlite3_bind_text(st, i, iso.constData(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QString s = v.toString();
        return sqlite3_bind_text16(st, i, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

} // namespace

bool sqliteRetrieve(sqlite3 *db, const QString &sql, const QVariantList &args, const std::vector<DwColumn> &cols,
                    Arena *arena, const std::function<bool(Block &&block)> &onRow, QString *err) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare16_v2(db, sql.utf16(), static_cast<int>(sql.size() * 2), &st, nullptr) != SQLITE_OK) {
        *err = errorOf(db);
        return false;
    }
    struct Finalize {
        sqlite3_stmt *st;
        ~Finalize() { sqlite3_finalize(st); }
    } guard{st};
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (bindVariant(st, static_cast<int>(i) + 1, args[i]) != SQLITE_OK) {
            *err = errorOf(db);
            return false;
        }
    }
    const int n = static_cast<int>(cols.size());
    if (sqlite3_column_count(st) < n) {
        *err = QStringLiteral("查询返回%1列，数据窗口有%2列。").arg(sqlite3_column_count(st)).arg(n);
        return false;
    }
    CellsBuilder b;
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_ROW) {
            *err = errorOf(db);
            return false;
        }
        b.start(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            sqliteCell(b, st, i, cols[static_cast<size_t>(i)]);
        if (!onRow(b.finish(arena)))
            return true;
    }
}

bool bindCell(SqliteBulkWriter &w, int i, const CellView &c) {
    switch (c.tag) {
    case TagNull:
        return w.bindNull(i);
    case TagAscii:
        return w.bindLatin1(i, c.data, c.size);
    case TagUtf16:
        return w.bindText(i, c.utf16());
    case TagDouble:
        return w.bindNumber(i, c.number());
    case TagInt:
        return w.bindInteger(i, c.integer());
    case TagDate:
        return w.bindDate(i, c.date());
    }
    return w.bindNull(i);
}

} // namespace rt::detail
