#pragma once
// Seed rows of a fresh database.

#include <QString>
#include <QStringList>
#include <vector>

namespace vemb::seeds {

struct SeedTable {
    QString table;
    QStringList columns;
    std::vector<QStringList> rows;
};

// The rows, table by table, in load order.
std::vector<SeedTable> seedTables();

} // namespace vemb::seeds
