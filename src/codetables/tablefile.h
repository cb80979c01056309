#pragma once
// Code-table members: reading one whole against its layout, and writing its
// rows into the layout's table.
//
// A member is read and checked completely before any row reaches the
// database: the field count of every line, GBK text, the column types and
// widths (GBK bytes), and the key: no key may be empty and none may repeat.
// A refused member names the member, the line and the column.
//
// The rows are written with prepared statements inside the caller's
// transaction (a TransactionScope of their own when none is open), so that
// a failed insert leaves the table as it was.  On an SQLite connection they
// go straight to its statement interface, values bound from the member's
// text as it was read; the national classification tables hold tens of
// thousands of rows.

#include "formats/tabtext.h"
#include "runtime/dwdef.h"
#include "runtime/transaction.h"

#include <QByteArrayView>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace vemb {

// The rows of a member, checked, in the layout's column order.
class MemberRows {
public:
    bool emptyFile() const { return m_emptyFile; }   // zero bytes
    long rowCount() const { return static_cast<long>(m_lines.size()); }
    bool isEmpty() const { return m_lines.empty(); }
    int columnCount() const { return m_columns; }
    // Rows and columns count from 0 here.
    long line(long row) const { return m_lines[static_cast<size_t>(row)]; }
    // A value as its column's type gives it: QString ("" for an empty text
    // field), qlonglong, double or QDate; an invalid QVariant for null.
    QVariant value(long row, int col) const;
    // The text of a text column's field.
    QStringView text(long row, int col) const { return m_cells[cell(row, col)]; }
    bool isText(int col) const { return m_textColumn[static_cast<size_t>(col)]; }

private:
    friend std::optional<MemberRows> readMemberRows(QByteArrayView, const rt::DataWindowDef &, const QString &,
                                                    rt::TabTextError *, const std::vector<QStringList> &);
    size_t cell(long row, int col) const { return static_cast<size_t>(row) * static_cast<size_t>(m_columns) + col; }

    bool m_emptyFile = false;
    int m_columns = 0;
    std::vector<bool> m_textColumn;
    std::vector<QString> m_records;   // the decoded lines, which the views point into
    std::deque<QString> m_unquoted;   // values that needed unquoting
    std::vector<QStringView> m_cells;
    std::vector<QVariant> m_values;   // typed values of the other columns, same places
    std::vector<long> m_lines;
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
    explicit RowWriter(rt::Transaction &tr);
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    // Inserts the rows.  False with the database's text in tr.SQLErrText.
    bool insert(const rt::DataWindowDef &layout, const MemberRows &rows);
    bool insert(const rt::DataWindowDef &layout, const std::vector<QVariantList> &rows);
    // Deletes every row of the table and inserts the rows, as one unit.
    // False with tr.SQLErrText; the table then keeps its rows.
    bool replace(const rt::DataWindowDef &layout, const MemberRows &rows);
    // Runs one more statement of the same unit (fixed text, bound values).
    bool exec(const QString &sql, const QVariantList &args = {});

    rt::Transaction &transaction() const { return m_tr; }

private:
    struct Source;
    bool insertRows(const rt::DataWindowDef &layout, const Source &rows);
    bool insertThroughQt(const rt::DataWindowDef &layout, const Source &rows);
    bool insertThroughSqlite(sqlite3 *db, const rt::DataWindowDef &layout, const Source &rows);
    QSqlQuery *prepared(const QString &sql);

    rt::Transaction &m_tr;
    std::vector<std::pair<QString, std::unique_ptr<QSqlQuery>>> m_queries;
};

} // namespace vemb
