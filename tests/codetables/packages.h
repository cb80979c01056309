#pragma once
// Packages and table contents for the code-table tests.

#include "runtime/transaction.h"
#include "support/files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace ctest {

using vtest::readFile;
using vtest::writeFile;

QByteArray gbk(const QString &text);
// The lines as a tab-separated table file: GBK, CR LF after every line.
QByteArray member(const QStringList &lines);
// Writes a zip archive holding the members; returns its path.
QString writeZip(const QString &dir, const QString &name,
                 const std::vector<std::pair<QString, QByteArray>> &members);

// The rows of a table ordered by orderBy, each row's values joined by TAB
// (null and "" both empty), as the tests write the member lines.
QStringList tableRows(rt::Transaction &tr, const QString &table, const QString &orderBy);
// The same through the sqlite3 shell.
QStringList shellRows(const QString &dbFile, const QString &sql);
// Runs a program and returns its standard output (empty when it fails).
QByteArray run(const QString &program, const QStringList &args, int *exitCode = nullptr);

} // namespace ctest
