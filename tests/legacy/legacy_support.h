#pragma once
// Stored achievements with one row in each child table and the ledger, for
// the numbering tools' tests.

#include "runtime/transaction.h"

#include <QString>
#include <QVariantList>
#include <gtest/gtest.h>

namespace ltest {

inline void run(rt::Transaction &tr, const QString &sql, const QVariantList &args = {}) {
    ASSERT_TRUE(tr.exec(sql, args)) << qPrintable(sql) << ": " << qPrintable(tr.SQLErrText);
}

// An achievement named after its number, with one completing unit, one
// completer, one committee member, one patent and one ledger row, each
// naming the achievement in its text so that a moved row can be told.
inline void storeWithChildren(rt::Transaction &tr, const QString &item4, const QString &dqdm) {
    const QString tagged = QStringLiteral("成果") + item4;
    run(tr, QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9, item_cglb, item_sjdr, item_sjdc) "
                           "values (?, ?, ?, ?, '1', '1', '1')"),
        {item4, dqdm, tagged, QStringLiteral("单位") + item4});
    run(tr, QStringLiteral("insert into cgwcdw (item_4, item_dqdm, item_176, item_170) values (?, ?, 1, ?)"),
        {item4, dqdm, tagged});
    run(tr, QStringLiteral("insert into cgwcr (item_4, item_dqdm, item_187, item_180) values (?, ?, 1, ?)"),
        {item4, dqdm, tagged});
    run(tr, QStringLiteral("insert into jdwyhmd (item_4, item_dqdm, item_190, item_191) values (?, ?, 1, ?)"),
        {item4, dqdm, tagged});
    run(tr, QStringLiteral("insert into zlqk (item_4, item_dqdm, item_no, patent_name) values (?, ?, 1, ?)"),
        {item4, dqdm, tagged});
    run(tr, QStringLiteral("insert into dcqkk (dcpc, nf, item_4, item_dqdm, item_3) values ('1', ?, ?, ?, ?)"),
        {item4.left(4), item4, dqdm, tagged});
}

} // namespace ltest
