/*
 * Builds the GBK table files and zip packages that the tests feed to the import, and reads tables
 * back as TAB-joined lines for comparison. Text passes through gbk and member into writeZip;
 * tableRows reads through the test's own transaction, shellRows through a separate sqlite3
 * process, so both can be held against the same list. Apart from run, which reports through its
 * exit code, the helpers record a failure as a non-fatal expectation and still return a value.
 */
#include "packages.h"

#include "formats/archive.h"
#include "formats/codec.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace ctest {

QByteArray gbk(const QString &text) {
    auto b = rt::toGbk(text);
    EXPECT_TRUE(b.has_value()) << qPrintable(text);
    return b.value_or(QByteArray());
}

QByteArray member(const QStringList &lines) {
    QByteArray out;
    for (const QString &l : lines)
        out += gbk(l) + "\r\n";
    return out;
}

QString writeZip(const QString &dir, const QString &name, const std::vector<std::pair<QString, QByteArray>> &members) {
    std::vector<rt::PackMember> m;
    for (const auto &[n, b] : members)
        m.push_back(rt::PackMember::fromBytes(n, b));
    const QString path = QDir(dir).filePath(name);
    rt::ArchiveError err;
    EXPECT_TRUE(rt::packArchive(path, rt::ArchiveFormat::Zip, m, rt::PackMode::Replace, &err))
        << qPrintable(err.message);
    return path;
}

QStringList tableRows(rt::Transaction &tr, const QString &table, const QString &orderBy) {
    QStringList out;
    const bool ok = tr.select(QStringLiteral("select * from %1 order by %2").arg(table, orderBy), {},
                              [&](const QSqlRecord &r) {
                                  QStringList f;
                                  for (int i = 0; i < r.count(); ++i) {
                                      const QVariant v = r.value(i);
                                      // A row (1, null, '') becomes "1", TAB, TAB: null and ""
                                      // look alike here, so a test that must tell them apart needs
                                      // its own query.
                                      f << (v.isNull() ? QString() : v.toString());
                                  }
                                  out << f.join(u'\t');
                                  return true;
                              });
    EXPECT_TRUE(ok) << qPrintable(tr.SQLErrText);
    return out;
}

QByteArray run(const QString &program, const QStringList &args, int *exitCode) {
    QProcess p;
    p.start(program, args);
    // This is false after 60 seconds and also when the program could not be started; both end as
    // -1 with no output.
    if (!p.waitForFinished(60000)) {
        if (exitCode)
            *exitCode = -1;
        return QByteArray();
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

QStringList shellRows(const QString &dbFile, const QString &sql) {
    int rc = 0;
    const QByteArray out =
        run(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-separator"), QStringLiteral("\t"),
                                        dbFile, sql},
            &rc);
    EXPECT_EQ(rc, 0) << "sqlite3 failed on " << qPrintable(sql);
    // Skipping empty parts drops the piece after the last newline. An all-empty row of two or more
    // columns still holds its TABs and is kept.
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace ctest
