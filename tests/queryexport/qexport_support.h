#pragma once
// A small installation for the query-export tests: achievements with their
// child rows, institutions and experts, on SQLite or PostgreSQL.

#include "queryexport/queryselection.h"
#include "support/eitherdb.h"
#include "support/files.h"

#include <QDir>
#include <gtest/gtest.h>

namespace qtest {

using vtest::dirEntries;

class QueryDb : public vtest::EitherDb {
public:
    using EitherDb::EitherDb;

    void ownUnit(const QVariant &level, const QVariant &code) {
        exec("DELETE FROM userid");
        exec("INSERT INTO userid (unit_code, unit_name, unit_level) VALUES (?, '某省科技厅', ?)", {code, level});
    }

    // Three achievements, two of them with the first completing unit
    // 甲研究所, one of O'Neil研究所; child rows; four institutions, two of
    // one name, one of a name with a quote; their experts.
    void seed() {
        ownUnit(QStringLiteral("1"), QStringLiteral("110"));
        achievement("2024000001", "101", "第一项成果", "甲研究所");
        achievement("2024000002", "101", "第二项成果", "O'Neil研究所");
        achievement("2023000003", "102", "第三项成果", "甲研究所");
        for (const char *k : {"2024000001", "2023000003"}) {
            const QString dq = QString::fromLatin1(k).startsWith(QLatin1String("2023")) ? QStringLiteral("102")
                                                                                       : QStringLiteral("101");
            for (int i = 1; i <= 2; ++i) {
                exec("INSERT INTO cgwcdw (item_4, item_dqdm, item_176, item_170) VALUES (?, ?, ?, ?)",
                     {QString::fromLatin1(k), dq, 3 - i, QStringLiteral("完成单位%1").arg(i)});
                exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES (?, ?, ?, ?)",
                     {QString::fromLatin1(k), dq, 3 - i, QStringLiteral("完成人%1").arg(i)});
            }
            exec("INSERT INTO jdwyhmd (item_4, item_dqdm, item_190, item_192) VALUES (?, ?, 1, '委员')",
                 {QString::fromLatin1(k), dq});
        }
        exec("INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_no, patent_name) VALUES ('2024000001', '101', 1, "
             "'ZL2024', '一种装置')");
        exec("INSERT INTO unit (item_9, unitcode) VALUES ('甲研究所', 'U000000001')");
        exec("INSERT INTO unit (item_9, unitcode) VALUES ('甲研究所', 'U000000002')");
        exec("INSERT INTO unit (item_9, unitcode) VALUES ('乙公司', 'U000000003')");
        exec("INSERT INTO unit (item_9, unitcode) VALUES ('O''Neil研究所', 'U000000004')");
        for (const char *c : {"U000000001", "U000000002", "U000000003", "U000000004"})
            exec("INSERT INTO unitexpert (unitcode, item_187, item_180) VALUES (?, 1, '专家')", {QString::fromLatin1(c)});
    }

    void achievement(const char *item4, const char *dqdm, const char *item3, const char *item9) {
        exec("INSERT INTO vemb (item_4, item_dqdm, item_3, item_9, item_sjdc, item_sjdr, item_13, item_151, "
             "item_121, item_127) VALUES (?, ?, ?, ?, '1', '1', ?, 12.5, '2024-03-05', ?)",
             {QString::fromLatin1(item4), QString::fromLatin1(dqdm), QString::fromUtf8(item3),
              QString::fromUtf8(item9), QStringLiteral("公告\t内容\r\n第二行"),
              // 30 characters, 60 bytes: wider than the table's 50.
              QString(30, QChar(0x7F16))});
    }
};

// A list with rows by key ("2024000001101"), each ticked and shown or not.
inline vemb::ListSelection selection(std::initializer_list<std::tuple<const char *, bool, bool>> rows) {
    std::vector<vemb::ListSelection::Row> out;
    for (const auto &[key, ticked, shown] : rows) {
        const QString k = QString::fromLatin1(key);
        out.push_back({{k.left(10), k.mid(10)}, ticked, shown});
    }
    return vemb::ListSelection(std::move(out));
}

} // namespace qtest
