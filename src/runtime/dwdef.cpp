// A DataWindow definition's own questions: its columns by name, its keys,
// what is wrong with it.

#include "runtime/dwdef.h"

namespace rt {

QString DwColumn::colTypeText() const {
    switch (type) {
    case ColType::Char:
        return QStringLiteral("char(%1)").arg(width);
    case ColType::LongVarchar:
        return QStringLiteral("long varchar");
    case ColType::Integer:
        return QStringLiteral("long");
    case ColType::Numeric:
        // Only the scale is named: numeric(10,2) gives "decimal(2)".
        return QStringLiteral("decimal(%1)").arg(scale);
    case ColType::Date:
        return QStringLiteral("date");
    }
    return QString();
}

// If two columns share a name, the first one wins. Numbers start at 1 so that 0 can mean missing.
int DataWindowDef::columnNumber(QStringView col) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (col.compare(columns[i].name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

// The pointer leads into `columns` and holds only while that vector is left unchanged.
const DwColumn *DataWindowDef::column(QStringView col) const {
    const int c = columnNumber(col);
    return c ? &columns[static_cast<size_t>(c) - 1] : nullptr;
}

QStringList DataWindowDef::columnNames() const {
    QStringList out;
    for (const DwColumn &c : columns)
        out << c.name;
    return out;
}

// An out-of-range number, including the 0 of a failed columnNumber, is simply no key.
bool DataWindowDef::isKey(int col) const {
    if (col < 1 || static_cast<size_t>(col) > columns.size())
        return false;
    for (const QString &k : keyColumns)
        if (k.compare(columns[static_cast<size_t>(col) - 1].name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Reports the first fault found, not a list.
QString DataWindowDef::fault() const {
    if (columns.empty())
        return QStringLiteral("数据窗口%1没有列。").arg(name);
    for (const QString &k : keyColumns)
        if (!columnNumber(k))
            return QStringLiteral("数据窗口%1的关键字列%2不存在。").arg(name, k);
    // Whole-row writing matters only with an update table, so a definition without one may have
    // columns that are not updatable.
    if (wholeRow && !updateTable.isEmpty()) {
        for (const DwColumn &c : columns)
            if (!c.updatable)
                return QStringLiteral("数据窗口%1按整行存储，列%2却不能更新：关键字互换时这一列会丢失。")
                    .arg(name, c.name);
    }
    return QString();
}

} // namespace rt
