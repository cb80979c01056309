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

} // namespace ctest
