#pragma once
// Code-table members: reading one whole against its layout, and writing its
// rows into the layout's table.
//
// A member is read and checked completely before any row reaches the
// database: the field count of every line, GBK text, the column types and
// widths (GBK bytes), and the key: no key may be empty and none may repeat.
// A refused member names the member, the line and the column.
//
// The rows are written with prepared inserts, several rows to a statement,
// inside the caller's transaction (a TransactionScope of its own when none
// is open), so that a failed insert leaves the table as it was.

#include "runtime/dwdef.h"
#include "runtime/tabtext.h"
#include "runtime/transaction.h"

#include <QByteArrayView>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

namespace vemb {

struct MemberRows {
    bool emptyFile = false;           // zero bytes
    std::vector<QVariantList> rows;   // typed values in the layout's column order
    std::vector<long> lines;          // the line each row starts on
    bool isEmpty() const { return rows.empty(); }
};

// Reads the member against every column of the layout.  Besides the
// layout's key, each entry of uniqueColumns names a set of columns that no
// two rows may share either.  nullopt with err when the member is refused.
std::optional<MemberRows> readMemberRows(QByteArrayView bytes, const rt::DataWindowDef &layout,
                                         const QString &member, rt::TabTextError *err,
                                         const std::vector<QStringList> &uniqueColumns = {});

// Writes rows (values in the layout's column order) into a layout's update
// table with prepared statements that it keeps until it goes away.  Declare
// it before the TransactionScope it writes in: a server frees a prepared
// statement only outside a failed transaction, so the statements must
// outlive the rollback.
class RowWriter {
public:
    explicit RowWriter(rt::Transaction &tr) : m_tr(tr) {}
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    // Inserts the rows.  False with the database's text in tr.SQLErrText.
    bool insert(const rt::DataWindowDef &layout, const std::vector<QVariantList> &rows);
    // Deletes every row of the table and inserts the rows, as one unit.
    // False with tr.SQLErrText; the table then keeps its rows.
    bool replace(const rt::DataWindowDef &layout, const std::vector<QVariantList> &rows);
    // Runs one more statement of the same unit (fixed text, bound values).
    bool exec(const QString &sql, const QVariantList &args = {});

    rt::Transaction &transaction() const { return m_tr; }

private:
    QSqlQuery *prepared(const QString &sql);

    rt::Transaction &m_tr;
    std::vector<std::pair<QString, std::unique_ptr<QSqlQuery>>> m_queries;
};

} // namespace vemb
