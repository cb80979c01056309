#include "app/failuretext.h"

#include <cstdio>
#include <initializer_list>

namespace vemb {

QString reasonInUserWords(const QString &detail) {
    const QString d = detail.toLower();
    auto any = [&](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (d.contains(QLatin1String(w)))
                return true;
        return false;
    };
    if (any({"unique", "duplicate key", "primary key"}))
        return QStringLiteral("库中已有编号相同的记录。");
    if (any({"is locked", "is busy", "lock timeout", "could not obtain lock", "deadlock"}))
        return QStringLiteral("数据库正由其他工作站使用，请稍后再试。");
    if (any({"disk is full", "no space", "could not extend"}))
        return QStringLiteral("磁盘空间已满。");
    if (any({"readonly", "read-only", "read only", "permission denied"}))
        return QStringLiteral("数据库不能写入（只读或没有权限）。");
    if (any({"connection", "server closed", "not open"}))
        return QStringLiteral("与数据库的连接已断开。");
    // A text of the program's own, in Chinese and naming no table, column
    // or function, says it well enough.
    // (Codes of units are capitals and digits; names of tables, columns and
    // functions and the driver's English have small letters.)
    bool chinese = false;
    int latinRun = 0;
    for (QChar c : detail) {
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
            chinese = true;
        latinRun = (c >= u'a' && c <= u'z') || c == u'_' ? latinRun + 1 : 0;
        if (latinRun >= 3)
            return QStringLiteral("数据库没有完成这一步。");
    }
    return chinese ? detail.trimmed() : QStringLiteral("数据库没有完成这一步。");
}

QString failureText(const QString &what, const QString &detail) {
    std::fprintf(stderr, "%s\n", qPrintable(what + QStringLiteral("：") + detail));
    return what + QStringLiteral("时出错：") + reasonInUserWords(detail);
}

} // namespace vemb
