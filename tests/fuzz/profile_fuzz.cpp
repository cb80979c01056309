// The profile reader on arbitrary bytes: any file parses; a value written
// reads back, and the other keys keep their values.

#include "runtime/profile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    rt::IniFile ini = rt::IniFile::fromBytes(bytes);
    const QStringList sections = ini.sections();
    QList<std::pair<QString, QString>> pairs;
    for (const QString &s : sections)
        for (const QString &k : ini.keys(s))
            pairs.append({s, k});

    // Values as a lookup finds them before the write.
    QList<std::optional<QString>> before;
    for (const auto &[s, k] : pairs)
        before.append(ini.value(s, k));

    const QString section = QStringLiteral("vemb10");
    const QString key = QStringLiteral("database");
    const QString value = QStringLiteral("数据库 vemb10.db");
    ini.setValue(section, key, value);
    rt::IniFile back = rt::IniFile::fromBytes(ini.toBytes());
    std::optional<QString> got = back.value(section, key);
    if (!got || *got != value)
        __builtin_trap();
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const auto &[s, k] = pairs[i];
        if (s.compare(section, Qt::CaseInsensitive) == 0 && k.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        if (back.value(s, k) != before[i])
            __builtin_trap();
    }
    return 0;
}
