#include "codetables/tablefile.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace vemb {
namespace {

// The text of a key, for comparing and for the message.
QString keyText(const QVariantList &row, const std::vector<int> &cols, const rt::TabLayout &layout) {
    QString out;
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i)
            out += QChar(0x1f);
        out += rt::tabValueText(row[cols[i]], layout[static_cast<size_t>(cols[i])]);
    }
    return out;
}

QString keyShown(const QVariantList &row, const std::vector<int> &cols, const rt::TabLayout &layout) {
    QStringList parts;
    for (int c : cols)
        parts << QStringLiteral("%1 = %2").arg(layout[static_cast<size_t>(c)].name,
                                             rt::tabValueText(row[c], layout[static_cast<size_t>(c)]));
    return parts.join(QStringLiteral("，"));
}

void takeError(rt::Transaction &tr, const QSqlError &e) {
    QString text = e.databaseText();
    if (text.isEmpty())
        text = e.driverText();
    else if (!e.driverText().isEmpty() && !text.contains(e.driverText()))
        text = text + u' ' + e.driverText();
    bool ok = false;
    const long code = e.nativeErrorCode().toLong(&ok);
    tr.setError(text.trimmed(), ok ? code : 0);
}

} // namespace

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
    if (!parser.open(bytes, member, &e))
        return std::nullopt;
    MemberRows out;
    out.emptyFile = parser.isEmptyFile();
    std::vector<QHash<QString, long>> seen(unique.size());
    std::vector<QStringView> fields;
    while (parser.next(fields, &e)) {
        const long line = parser.lineNumber();
        if (fields.size() != cols.size()) {
            e = rt::TabTextError{member, line, 0, QString(),
                                 QStringLiteral("应有%1个字段，实有%2个").arg(cols.size()).arg(fields.size())};
            return std::nullopt;
        }
        QVariantList row;
        row.reserve(static_cast<qsizetype>(cols.size()));
        for (size_t i = 0; i < fields.size(); ++i) {
            QVariant v;
            QString reason;
            if (!rt::parseTabValue(fields[i], cols[i], &v, &reason)) {
                e = rt::TabTextError{member, line, static_cast<int>(i) + 1, cols[i].name, reason};
                return std::nullopt;
            }
            row.append(std::move(v));
        }
        // A row needs something to be found by.
        if (!key.empty() && std::all_of(key.begin(), key.end(), [&](int c) {
                return rt::tabValueText(row[c], cols[static_cast<size_t>(c)]).trimmed().isEmpty();
            })) {
            const int c = key.front();
            e = rt::TabTextError{member, line, c + 1, cols[static_cast<size_t>(c)].name,
                                 QStringLiteral("关键字段不能为空")};
            return std::nullopt;
        }
        for (size_t u = 0; u < unique.size(); ++u) {
            if (unique[u].empty())
                continue;
            const QString k = keyText(row, unique[u], cols);
            const auto it = seen[u].constFind(k);
            if (it != seen[u].constEnd()) {
                const int c = unique[u].front();
                e = rt::TabTextError{member, line, c + 1, cols[static_cast<size_t>(c)].name,
                                     QStringLiteral("与第%1行重复（%2）").arg(*it).arg(keyShown(row, unique[u], cols))};
                return std::nullopt;
            }
            seen[u].insert(k, line);
        }
        out.rows.push_back(std::move(row));
        out.lines.push_back(line);
    }
    if (parser.failed())
        return std::nullopt;
    return out;
}

RowWriter::~RowWriter() = default;

QSqlQuery *RowWriter::prepared(const QString &sql) {
    for (auto &[text, q] : m_queries)
        if (text == sql)
            return q.get();
    auto q = std::make_unique<QSqlQuery>(m_tr.database());
    if (!q->prepare(sql)) {
        takeError(m_tr, q->lastError());
        return nullptr;
    }
    m_queries.emplace_back(sql, std::move(q));
    return m_queries.back().second.get();
}

bool RowWriter::insert(const rt::DataWindowDef &layout, const std::vector<QVariantList> &rows) {
    if (layout.updateTable.isEmpty() || layout.columns.empty()) {
        m_tr.setError(QStringLiteral("数据窗口%1不能更新数据库。").arg(layout.name));
        return false;
    }
    if (!m_tr.isConnected()) {
        m_tr.setError(QStringLiteral("没有连接数据库。"));
        return false;
    }
    if (rows.empty()) {
        m_tr.setOk();
        return true;
    }
    // The table and column names come from the layout, never from a member.
    const qsizetype ncols = static_cast<qsizetype>(layout.columns.size());
    const QString head = QStringLiteral("insert into %1 (%2) values ")
                             .arg(layout.updateTable, layout.columnNames().join(QStringLiteral(", ")));
    QString one = QStringLiteral("(");
    for (qsizetype i = 0; i < ncols; ++i)
        one += i ? QStringLiteral(", ?") : QStringLiteral("?");
    one += u')';
    // Several rows to a statement, below every server's limit of bound values.
    const size_t perStatement = static_cast<size_t>(std::clamp<qsizetype>(900 / ncols, 1, 100));
    auto sqlFor = [&](size_t n) {
        QString sql = head;
        for (size_t i = 0; i < n; ++i) {
            if (i)
                sql += QStringLiteral(", ");
            sql += one;
        }
        return sql;
    };
    // A typed null, so that every driver binds it as null.
    std::vector<QVariant> nulls;
    for (const rt::DwColumn &c : layout.columns)
        nulls.emplace_back(c.isNumber() ? QMetaType::fromType<double>() : QMetaType::fromType<QString>());

    rt::TransactionScope scope(m_tr);
    if (!scope.ok())
        return false;
    long written = 0;
    for (size_t at = 0; at < rows.size(); at += perStatement) {
        const size_t n = std::min(perStatement, rows.size() - at);
        QSqlQuery *q = prepared(sqlFor(n));
        if (!q)
            return false;
        int pos = 0;
        for (size_t r = at; r < at + n; ++r) {
            const QVariantList &row = rows[r];
            for (qsizetype c = 0; c < ncols; ++c) {
                const QVariant &v = c < row.size() ? row[c] : nulls[static_cast<size_t>(c)];
                q->bindValue(pos++, v.isValid() ? v : nulls[static_cast<size_t>(c)]);
            }
        }
        if (!q->exec()) {
            takeError(m_tr, q->lastError());
            return false;
        }
        written += static_cast<long>(n);
    }
    for (auto &entry : m_queries)
        entry.second->finish();
    if (!scope.commit())
        return false;
    m_tr.setOk(written);
    return true;
}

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
            takeError(m_tr, q->lastError());
            return false;
        }
    } else {
        q = prepared(sql);
        if (!q)
            return false;
        for (qsizetype i = 0; i < args.size(); ++i)
            q->bindValue(static_cast<int>(i), args[i]);
        if (!q->exec()) {
            takeError(m_tr, q->lastError());
            return false;
        }
    }
    m_tr.setOk(q->numRowsAffected());
    q->finish();
    return true;
}

bool RowWriter::replace(const rt::DataWindowDef &layout, const std::vector<QVariantList> &rows) {
    if (layout.updateTable.isEmpty()) {
        m_tr.setError(QStringLiteral("数据窗口%1不能更新数据库。").arg(layout.name));
        return false;
    }
    rt::TransactionScope scope(m_tr);
    if (!scope.ok())
        return false;
    if (!exec(QStringLiteral("delete from ") + layout.updateTable))
        return false;
    if (!insert(layout, rows))
        return false;
    if (!scope.commit())
        return false;
    m_tr.setOk(static_cast<long>(rows.size()));
    return true;
}

} // namespace vemb
