/*
 * Turns a tab-separated member into checked rows in memory and writes such rows, or plain lists of
 * values, to the table a layout names. readMemberRows() stops at the first fault and returns no
 * rows at all, only the place and reason. RowWriter::replace() locks the table, deletes its rows
 * and calls insert(), which writes directly through SQLite when the connection allows it and
 * through Qt otherwise. Text cells are views into strings that MemberRows owns, so the rows have
 * to live until the writing is done. Write errors are left in the transaction, where callers pick
 * them up.
 */
#include "codetables/tablefile.h"

#include "formats/codec.h"
#include "runtime/sqlitebulk.h"
#include "runtime/tablayout.h"
#include "runtime/writelock.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>


#include <algorithm>

namespace vemb {
namespace {

// The text a key is compared by and shown with.
QString keyShown(const MemberRows &rows, long row, const std::vector<int> &cols, const rt::DataWindowDef &layout) {
    QStringList parts;
    for (int c : cols) {
        const rt::DwColumn &d = layout.columns[static_cast<size_t>(c)];
        // Text is shown as it was read; other types are formatted back from their parsed value
        // using the column's width and scale.
        const QString v = rows.isText(c) ? rows.text(row, c).toString()
                                         : rt::tabValueText(rows.value(row, c), {d.name, d.type, d.width, d.scale});
        parts << QStringLiteral("%1 = %2").arg(d.name, rt::messageHead(v));
    }
    return parts.join(QStringLiteral("，"));
}

// A null of the column's type, so that every driver binds it as null.
QVariant typedNull(const rt::DwColumn &c) {
    switch (c.type) {
    case rt::ColType::Integer:
        return QVariant(QMetaType::fromType<qlonglong>());
    case rt::ColType::Numeric:
        return QVariant(QMetaType::fromType<double>());
    case rt::ColType::Date:
        return QVariant(QMetaType::fromType<QDate>());
    // Text, and any type without a case of its own, gets a null string.
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

} // namespace

// ---- reading ---------------------------------------------------------------

QVariant MemberRows::value(long row, int col) const {
    const size_t at = cell(row, col);
    // Text columns have no entry of use in m_values; their string is made from the view on demand.
    // The result is a valid QVariant even for an empty field, so validity tells missing values
    // apart only in the other columns.
    if (m_textColumn[static_cast<size_t>(col)])
        return m_cells[at].toString();
    return m_values[at];
}

// All checks happen here, before a caller touches the database. The layout's key columns must be
// filled and unique together; each list in uniqueColumns must be unique too, but may be empty. err
// may be null, in which case a local error takes its place.
std::optional<MemberRows> readMemberRows(QByteArrayView bytes, const rt::DataWindowDef &layout,
                                         const QString &member, rt::TabTextError *err,
                                         const std::vector<QStringList> &uniqueColumns) {
    const rt::TabLayout cols = rt::tabLayout(layout);
    rt::TabTextError local;
    rt::TabTextError &e = err ? *err : local;
    e = rt::TabTextError{member, 0, 0, QString(), QString()};

    auto columnsOf = [&](const QStringList &names) {
        std::vector<int> out;
        for (const QString &n : names) {
            // columnNumber() counts from 1, and the vectors here hold positions from 0. A name
            // that the layout lacks is left out of the set.
            const int c = layout.columnNumber(n);
            if (c > 0)
                out.push_back(c - 1);
        }
        return out;
    };
    const std::vector<int> key = columnsOf(layout.keyColumns);
    std::vector<std::vector<int>> unique;
    unique.push_back(key);
    for (const QStringList &u : uniqueColumns)
        unique.push_back(columnsOf(u));

    rt::TabTextParser parser;
    if (!parser.open(bytes, member, &e, rt::tabLineLimits(cols)))
        return std::nullopt;
    MemberRows out;
    out.m_emptyFile = parser.isEmptyFile();
    out.m_columns = static_cast<int>(cols.size());
    for (const rt::TabColumn &c : cols)
        out.m_textColumn.push_back(c.type == rt::ColType::Char || c.type == rt::ColType::LongVarchar);

    // About one line per 50 bytes, and never more than the bytes can hold
    // (a row takes its tabs and a line end).
    const size_t expected = static_cast<size_t>(
        std::min<qsizetype>(bytes.size() / 50, bytes.size() / std::max<qsizetype>(1, static_cast<qsizetype>(cols.size()))) + 16);
    // The estimate only saves reallocations and does not limit the rows. With 5000 bytes and 3
    // columns it is min(100, 1666) + 16 = 116 rows; with 100 columns the second bound wins,
    // min(100, 50) + 16 = 66.
    out.m_cells.reserve(expected * cols.size());
    out.m_values.reserve(expected * cols.size());
    out.m_lines.reserve(expected);
    out.m_records.reserve(expected);
    // A key of one text column is compared by its field; others by the
    // fields' texts joined.
    std::vector<QHash<QString, long>> seenJoined(unique.size());
    std::vector<QHash<QStringView, long>> seenSingle(unique.size());
    for (size_t u = 0; u < unique.size(); ++u) {
        if (unique[u].size() == 1 && out.m_textColumn[static_cast<size_t>(unique[u][0])])
            seenSingle[u].reserve(static_cast<qsizetype>(expected));
        else
            seenJoined[u].reserve(static_cast<qsizetype>(expected));
    }

    std::vector<QStringView> fields;
    while (parser.next(fields, &e)) {
        const long line = parser.lineNumber();
        // Taken before the row is added, so it is the row's own position, counted from 0.
        const long row = out.rowCount();
        // Column 0 in the error marks a fault of the whole line. The check must come first, as the
        // loop below uses the field's index for cols as well.
        if (fields.size() != cols.size()) {
            e = rt::TabTextError{member, line, 0, QString(), rt::tabFieldCountReason(cols.size(), fields.size(), false)};
            return std::nullopt;
        }
        // Keeps the line's text in the result, so that the views into it outlast the parser's next
        // step.
        out.m_records.push_back(parser.text());
        const QChar *textBegin = out.m_records.back().constData();
        const QChar *textEnd = textBegin + out.m_records.back().size();
        for (size_t i = 0; i < fields.size(); ++i) {
            QStringView f = fields[i];
            QVariant v;
            QString reason;
            // A text column passes no target, so its field is checked without building a QVariant
            // that nobody would read.
            if (!rt::parseTabValue(f, cols[i], out.m_textColumn[i] ? nullptr : &v, &reason)) {
                e = rt::TabTextError{member, line, static_cast<int>(i) + 1, cols[i].name, reason};
                return std::nullopt;
            }
            // A value the parser had to unquote lives only until the next line.
            if (!f.isEmpty() && (f.data() < textBegin || f.data() >= textEnd)) {
                out.m_unquoted.push_back(f.toString());
                f = out.m_unquoted.back();
            }
            out.m_cells.push_back(f);
            // Stored for text columns too, as an invalid value, so that one cell index serves both
            // m_cells and m_values.
            out.m_values.push_back(std::move(v));
        }
        out.m_lines.push_back(line);

        // A row is found by its whole key: no key column may be empty.
        for (int c : key) {
            // Text made only of blanks counts as empty. For other types an empty field shows as an
            // invalid value.
            const bool empty = out.m_textColumn[static_cast<size_t>(c)] ? out.text(row, c).trimmed().isEmpty()
                                                                         : !out.value(row, c).isValid();
            if (empty) {
                e = rt::TabTextError{member, line, c + 1, cols[static_cast<size_t>(c)].name,
                                     QStringLiteral("关键字段不能为空")};
                return std::nullopt;
            }
        }
        for (size_t u = 0; u < unique.size(); ++u) {
            const std::vector<int> &uc = unique[u];
            // A layout without key columns gives an empty set, which would otherwise make every
            // row look like a repeat of the first.
            if (uc.empty())
                continue;
            // Holds the line where the same key was first seen; 0 means there was none.
            long earlier = 0;
            if (uc.size() == 1 && out.m_textColumn[static_cast<size_t>(uc[0])]) {
                const QStringView k = out.text(row, uc[0]);
                // The table's keys are views into the rows' own text, so a large member needs no
                // second copy of its codes.
                const auto it = seenSingle[u].constFind(k);
                if (it != seenSingle[u].constEnd())
                    earlier = *it;
                else
                    seenSingle[u].insert(k, line);
            } else {
                // The separator before each part keeps different rows apart: "a","bc" and "ab","c"
                // would both join to "abc" without it.
                QString k;
                for (int c : uc) {
                    k += QChar(0x1f);
                    k += out.value(row, c).toString();
                }
                const auto it = seenJoined[u].constFind(k);
                if (it != seenJoined[u].constEnd())
                    earlier = *it;
                else
                    seenJoined[u].insert(k, line);
            }
            if (earlier) {
                // The error can name one column only and takes the first of the set, while the
                // message text lists all of them with their values.
                const int c = uc.front();
                e = rt::TabTextError{member, line, c + 1, cols[static_cast<size_t>(c)].name,
                                     QStringLiteral("与第%1行重复（%2）").arg(earlier).arg(keyShown(out, row, uc, layout))};
                return std::nullopt;
            }
        }
    }
    // next() returns false both at the end and on a fault; only this test keeps a half-read member
    // from passing as complete. The parser has already filled in the error.
    if (parser.failed())
        return std::nullopt;
    return out;
}

// ---- writing ---------------------------------------------------------------

// The rows to write: a member's, or values held in lists.
struct RowWriter::Source {
    const MemberRows *member = nullptr;
    const std::vector<QVariantList> *lists = nullptr;

    // One of the two pointers must be set; the member takes precedence.
    long count() const { return member ? member->rowCount() : static_cast<long>(lists->size()); }
    QVariant value(long row, int col) const {
        if (member)
            return member->value(row, col);
        const QVariantList &r = (*lists)[static_cast<size_t>(row)];
        // A list shorter than the layout is filled up with invalid values, which are written as
        // nulls.
        return col < r.size() ? r[col] : QVariant();
    }
};

RowWriter::RowWriter(rt::Transaction &tr) : m_tr(tr) {}
RowWriter::~RowWriter() = default;

// Finds a statement by its exact text or prepares it once. The queries are held by pointer, so a
// returned address stays good when the list grows. On failure the transaction holds the error and
// nothing is stored.
QSqlQuery *RowWriter::prepared(const QString &sql) {
    for (auto &[text, q] : m_queries)
        if (text == sql)
            return q.get();
    auto q = std::make_unique<QSqlQuery>(m_tr.database());
    if (!q->prepare(sql)) {
        m_tr.setError(q->lastError());
        return nullptr;
    }
    m_queries.emplace_back(sql, std::move(q));
    return m_queries.back().second.get();
}

bool RowWriter::insert(const rt::DataWindowDef &layout, const MemberRows &rows) {
    Source s;
    s.member = &rows;
    return insertRows(layout, s);
}

bool RowWriter::insert(const rt::DataWindowDef &layout, const std::vector<QVariantList> &rows) {
    Source s;
    s.lists = &rows;
    return insertRows(layout, s);
}

// Both insert() forms end here. The rows go in under one transaction scope, and every return
// before its commit reports failure with the error already set.
bool RowWriter::insertRows(const rt::DataWindowDef &layout, const Source &rows) {
    if (layout.updateTable.isEmpty() || layout.columns.empty()) {
        m_tr.setError(QStringLiteral("数据窗口%1不能更新数据库。").arg(layout.name));
        return false;
    }
    if (!m_tr.isConnected()) {
        m_tr.setError(QStringLiteral("没有连接数据库。"));
        return false;
    }
    // Nothing to write counts as success, without opening a scope.
    if (rows.count() == 0) {
        m_tr.setOk();
        return true;
    }
    rt::TransactionScope scope(m_tr);
    if (!scope.ok())
        return false;
    // A null handle means that direct access is not available, and the way through Qt is taken.
    sqlite3 *db = rt::directSqlite(m_tr);
    if (!(db ? insertThroughSqlite(db, layout, rows) : insertThroughQt(layout, rows)))
        return false;
    if (!scope.commit())
        return false;
    m_tr.setOk(rows.count());
    return true;
}

bool RowWriter::insertThroughQt(const rt::DataWindowDef &layout, const Source &rows) {
    // The table and column names come from the layout, never from a member.
    const qsizetype ncols = static_cast<qsizetype>(layout.columns.size());
    const QString head = QStringLiteral("insert into %1 (%2) values ")
                             .arg(layout.updateTable, layout.columnNames().join(QStringLiteral(", ")));
    QString one = QStringLiteral("(");
    for (qsizetype i = 0; i < ncols; ++i)
        one += i ? QStringLiteral(", ?") : QStringLiteral("?");
    one += u')';
    // Several rows to a statement, below every server's limit of bound values.
    const long perStatement = static_cast<long>(std::clamp<qsizetype>(900 / ncols, 1, 100));
    // With 3 columns 900 / 3 = 300 is cut to 100 rows a statement, and with 20 columns it is 45.
    // So 250 rows of 3 columns go out as 100, 100 and 50, which needs just two different statement
    // texts.
    auto sqlFor = [&](long n) {
        QString sql = head;
        for (long i = 0; i < n; ++i) {
            if (i)
                sql += QStringLiteral(", ");
            sql += one;
        }
        return sql;
    };
    // Built once per column, not once per empty cell.
    std::vector<QVariant> nulls;
    for (const rt::DwColumn &c : layout.columns)
        nulls.push_back(typedNull(c));

    const long total = rows.count();
    for (long at = 0; at < total; at += perStatement) {
        const long n = std::min(perStatement, total - at);
        QSqlQuery *q = prepared(sqlFor(n));
        if (!q)
            return false;
        // Positions run on through all rows of the statement, in the order of the question marks.
        int pos = 0;
        for (long r = at; r < at + n; ++r) {
            for (qsizetype c = 0; c < ncols; ++c) {
                const QVariant v = rows.value(r, static_cast<int>(c));
                q->bindValue(pos++, v.isValid() ? v : nulls[static_cast<size_t>(c)]);
            }
        }
        if (!q->exec()) {
            m_tr.setError(q->lastError());
            return false;
        }
    }
    // Ends the statements but keeps them prepared, so that a later insert of the same shape can
    // use them again.
    for (auto &entry : m_queries)
        entry.second->finish();
    return true;
}

bool RowWriter::insertThroughSqlite(sqlite3 *db, const rt::DataWindowDef &layout, const Source &rows) {
    QStringList marks;
    for (size_t i = 0; i < layout.columns.size(); ++i)
        marks << QStringLiteral("?");
    // One statement for a single row is reused for all of them; it needs no larger batches because
    // no server round trip is involved.
    rt::SqliteBulkWriter insert(db, QStringLiteral("insert into %1 (%2) values (%3)")
                                        .arg(layout.updateTable, layout.columnNames().join(QStringLiteral(", ")),
                                             marks.join(QStringLiteral(", "))));
    // Copies the writer's error into the transaction, where callers look for it whichever way was
    // taken.
    auto fail = [&] {
        m_tr.setError(insert.error(), insert.errorCode());
        return false;
    };
    if (!insert.ok())
        return fail();
    const int ncols = static_cast<int>(layout.columns.size());
    const long total = rows.count();
    for (long r = 0; r < total; ++r) {
        for (int c = 0; c < ncols; ++c) {
            // The member's text stays while the statement runs.
            const bool ok = rows.member && rows.member->isText(c) ? insert.bindText(c + 1, rows.member->text(r, c))
                                                                  : insert.bindValue(c + 1, rows.value(r, c));
            if (!ok)
                return fail();
        }
        if (insert.exec() < 0)
            return fail();
    }
    return true;
}

// The text is run as given, so names built into it must come from the program's own definitions,
// and values belong in args.
bool RowWriter::exec(const QString &sql, const QVariantList &args) {
    if (!m_tr.isConnected()) {
        m_tr.setError(QStringLiteral("没有连接数据库。"));
        return false;
    }
    QSqlQuery *q = nullptr;
    if (args.isEmpty()) {
        // Statements without values run unprepared.
        m_queries.emplace_back(sql, std::make_unique<QSqlQuery>(m_tr.database()));
        q = m_queries.back().second.get();
        if (!q->exec(sql)) {
            m_tr.setError(q->lastError());
            return false;
        }
    } else {
        q = prepared(sql);
        if (!q)
            return false;
        for (qsizetype i = 0; i < args.size(); ++i)
            q->bindValue(static_cast<int>(i), args[i]);
        if (!q->exec()) {
            m_tr.setError(q->lastError());
            return false;
        }
    }
    // The count is read before finish(), because an inactive query reports -1.
    m_tr.setOk(q->numRowsAffected());
    q->finish();
    return true;
}

bool RowWriter::replace(const rt::DataWindowDef &layout, const MemberRows &rows) {
    // Checked before the delete, whose text is built from this name.
    if (layout.updateTable.isEmpty()) {
        m_tr.setError(QStringLiteral("数据窗口%1不能更新数据库。").arg(layout.name));
        return false;
    }
    // No other desk writes the table between the delete and the inserts.
    rt::LockedScope scope(m_tr, {layout.updateTable});
    if (!scope.ok())
        return false;
    // The old rows go first, so that new rows with the same keys do not collide with them. If a
    // later step fails, the function returns without the commit.
    if (!exec(QStringLiteral("delete from ") + layout.updateTable))
        return false;
    if (!insert(layout, rows))
        return false;
    if (!scope.commit())
        return false;
    // Set last, so that the transaction reports the rows now in the table and not the number that
    // the delete removed.
    m_tr.setOk(rows.rowCount());
    return true;
}

} // namespace vemb
