#pragma once
// Achievements with their completing units and completers, the own unit
// and the region tables, as the certificate tests need them.

#include "runtime/transaction.h"

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace ctest {

inline void run(rt::Transaction &tr, const char *sql, const QVariantList &args = {}) {
    ASSERT_TRUE(tr.exec(QString::fromUtf8(sql), args)) << sql << ": " << qPrintable(tr.SQLErrText);
}

inline QVariant text(const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(QMetaType(QMetaType::QString)); }

// The own unit, and region tables holding only what the test gives.
inline void ownUnit(rt::Transaction &tr, const char *code, const char *name) {
    run(tr, "delete from userid");
    run(tr, "insert into userid (unit_code, unit_name, unit_level) values (?, ?, '1')", {text(code), text(name)});
}

inline void regions(rt::Transaction &tr, std::initializer_list<std::pair<const char *, const char *>> provinces,
                    std::initializer_list<std::pair<const char *, const char *>> ministries) {
    run(tr, "delete from province");
    run(tr, "delete from lsbw");
    for (const auto &p : provinces)
        run(tr, "insert into province (province_id, province_name) values (?, ?)", {text(p.first), text(p.second)});
    for (const auto &m : ministries)
        run(tr, "insert into lsbw (bwdm, bwmc) values (?, ?)", {text(m.first), text(m.second)});
}

inline void achievement(rt::Transaction &tr, const char *item4, const char *dqdm, const char *item9,
                        const char *item3, const char *item120) {
    run(tr, "insert into vemb (item_4, item_dqdm, item_9, item_3, item_120) values (?, ?, ?, ?, ?)",
        {text(item4), text(dqdm), text(item9), text(item3), text(item120)});
}

inline void unit(rt::Transaction &tr, const char *item4, const char *dqdm, int seq, const char *name) {
    run(tr, "insert into cgwcdw (item_4, item_dqdm, item_176, item_170) values (?, ?, ?, ?)",
        {text(item4), text(dqdm), seq, text(name)});
}

inline void completer(rt::Transaction &tr, const char *item4, const char *dqdm, int seq, const char *name,
                      const char *workUnit) {
    run(tr, "insert into cgwcr (item_4, item_dqdm, item_187, item_180, item_185) values (?, ?, ?, ?, ?)",
        {text(item4), text(dqdm), seq, text(name), text(workUnit)});
}

// The longest values the tables hold: a title of 70 characters (item_3),
// the first unit of 70 (item_9), the other units of 40 (item_170), an
// issuing body of 75 (unit_name), a registration number of 30 bytes
// (item_120).
inline QString chars(const char *pattern, int n) {
    QString s;
    while (s.size() < n)
        s += QString::fromUtf8(pattern);
    return s.left(n);
}
inline const QString kTitle70 =
    chars("基于物联网与大数据分析的城市供水管网漏损智能监测预警及分区计量管理系统的研究与示范应用", 70);
inline const QString kUnit70 = chars("某某省某某市城乡规划建筑设计研究院有限责任公司第一分公司技术中心", 70);
inline const QString kUnit40 = chars("某某材料科技股份有限公司某某分公司研究开发中心", 40);
inline const QString kBody75 = chars("某某省某某市科学技术局科技成果登记管理办公室", 75);
inline const QString kNumber30 = QStringLiteral("京科成2026-000000000002-9876");

} // namespace ctest
