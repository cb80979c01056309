#pragma once
// LibreOffice headless as an independent reader of what the system writes.
// Where tools/test runs (VEMB10_REQUIRE_OFFICE=1) or under CI (CI=true) a
// missing LibreOffice fails the test; elsewhere the test is skipped.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace vtest {

inline bool officeRequired() {
    return qEnvironmentVariableIntValue("VEMB10_REQUIRE_OFFICE") == 1 ||
           qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Runs soffice headless with args in a private profile (HOME of its own),
// waiting at most two minutes; returns what went wrong, or nullopt.
inline std::optional<QString> runOffice(const QStringList &args) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return QStringLiteral("soffice is not installed");
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("LD_PRELOAD"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, QStringList{QStringLiteral("--headless"), QStringLiteral("--norestore")} + args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("soffice did not finish: ") + QString::fromLocal8Bit(p.readAll());
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("soffice failed: ") + QString::fromLocal8Bit(p.readAll());
    return std::nullopt;
}

// The rows of a comma-separated file as LibreOffice writes it: fields in
// double quotes where they hold a comma, a quote or a line end, inner
// quotes doubled, LF or CR LF between rows.
inline std::vector<QStringList> readCsv(const QString &text) {
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = any = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            any = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            row << field;
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty()) {
        row << field;
        rows.push_back(row);
    }
    return rows;
}

} // namespace vtest

// Skips the test where LibreOffice is missing, or fails it where it must be
// there.
#define VEMB_REQUIRE_OFFICE()                                                                      \
    do {                                                                                           \
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {                 \
            if (vtest::officeRequired())                                                           \
                FAIL() << "LibreOffice (soffice) required: install it with tools/deps --test";     \
            GTEST_SKIP() << "LibreOffice (soffice) is not installed";                              \
        }                                                                                          \
    } while (0)
