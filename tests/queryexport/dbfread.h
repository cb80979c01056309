#pragma once
// dBASE files read back by a real reader: Debian's python3-dbf, run under
// /usr/bin/python3 (a python3 elsewhere on the path may not see Debian's
// packages).  The answer is the table's structure and records as JSON.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace qtest {

inline const char *kDbfReader = R"PY(
import dbf, json, sys
t = dbf.Table(sys.argv[1])
t.open()
out = {"codepage": str(t.codepage), "fields": [], "records": []}
for name in t.field_names:
    info = t.field_info(name)
    ft = info.field_type
    ft = chr(ft) if isinstance(ft, int) else str(ft)
    out["fields"].append([name, ft, info.length, info.decimal])
for r in t:
    row = []
    for name in t.field_names:
        v = r[name]
        if v is None:
            row.append(None)
        elif isinstance(v, bool):
            row.append(v)
        elif isinstance(v, (int, float)):
            row.append(float(v))
        elif hasattr(v, "isoformat"):
            row.append(v.isoformat() if v else None)
        else:
            row.append(str(v))
    out["records"].append(row)
t.close()
print(json.dumps(out, ensure_ascii=False))
)PY";

// The table as python3-dbf reads it; an empty object (and a test failure)
// when it cannot.
inline QJsonObject readDbf(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kDbfReader), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3-dbf cannot read " << qPrintable(path) << ": "
                      << p.readAllStandardError().constData();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The field names in order.
inline QStringList fieldNames(const QJsonObject &t) {
    QStringList out;
    for (const QJsonValue &f : t.value(QStringLiteral("fields")).toArray())
        out << f.toArray().at(0).toString();
    return out;
}

// Field number i: name, type, length, decimals.
inline QJsonArray field(const QJsonObject &t, const QString &name) {
    for (const QJsonValue &f : t.value(QStringLiteral("fields")).toArray())
        if (f.toArray().at(0).toString() == name)
            return f.toArray();
    ADD_FAILURE() << "no field " << qPrintable(name);
    return {};
}

// Record r's value of the field.
inline QJsonValue value(const QJsonObject &t, int r, const QString &name) {
    const int i = static_cast<int>(fieldNames(t).indexOf(name));
    EXPECT_GE(i, 0) << qPrintable(name);
    return t.value(QStringLiteral("records")).toArray().at(r).toArray().at(i);
}

inline int recordCount(const QJsonObject &t) { return static_cast<int>(t.value(QStringLiteral("records")).toArray().size()); }

} // namespace qtest
