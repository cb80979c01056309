/*
 * Seeds a database with rows picked so that a wrong join, sort or filter shows up in an exported
 * package. A test builds ExportDb on its own transaction, calls seed() once, changes single rows
 * with exec(), and then asks rows() for the list a window would pass to the export. The tests rely
 * on exact keys, counts and names from seed(), so a change there reaches their expectations.
 */
#pragma once
// A small installation for the export tests: three achievements with their
// child rows, institutions and experts, on SQLite or PostgreSQL.

#include "export/exportrun.h"
#include "shared/reportpackage.h"
#include "support/eitherdb.h"
#include "support/files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace etest {

using vtest::dirEntries;

class ExportDb : public vtest::EitherDb {
public:
    using EitherDb::EitherDb;

    // The rows every export test starts from.
    void seed() {
        // The own unit must be a single row: its level '1' makes it an agency and its code 101
        // gives the package name cgsb101.zip.
        exec("DELETE FROM userid");
        exec("INSERT INTO userid (unit_code, unit_name, unit_level) VALUES ('101', '某省科技厅', '1')");
        achievement("2024000001", "101", "1", "第一项成果", "甲研究所");
        achievement("2024000002", "101", "5", "第二项成果", "丙大学");
        achievement("2023000003", "102", "2", "第三项成果（涉密）", "甲研究所");
        // 2024000002 is left out on purpose, so one exported record has no child rows.
        for (const char *k : {"2024000001", "2023000003"}) {
            const QString dq = QString::fromLatin1(k).startsWith(QLatin1String("2023")) ? QStringLiteral("102")
                                                                                       : QStringLiteral("101");
            for (int i = 1; i <= 2; ++i) {
                // The sequence number 3 - i runs against the insertion order: 完成单位1 gets 2 and
                // 完成单位2 gets 1, so an export that forgot to sort would put 完成单位1 first.
                exec("INSERT INTO cgwcdw (item_4, item_dqdm, item_176, item_170) VALUES (?, ?, ?, ?)",
                     {QString::fromLatin1(k), dq, 3 - i, QStringLiteral("完成单位%1").arg(i)});
                exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES (?, ?, ?, ?)",
                     {QString::fromLatin1(k), dq, 3 - i, QStringLiteral("完成人%1").arg(i)});
            }
            exec("INSERT INTO jdwyhmd (item_4, item_dqdm, item_190, item_192) VALUES (?, ?, 1, '委员')",
                 {QString::fromLatin1(k), dq});
            exec("INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_no) VALUES (?, ?, 1, 'ZL2024')",
                 {QString::fromLatin1(k), dq});
        }
        // Two institutions share the first completing unit's name.
        exec("INSERT INTO unit (item_9, unitcode, unitintroduce) VALUES ('甲研究所', 'U000000001', '简介一')");
        exec("INSERT INTO unit (item_9, unitcode) VALUES ('甲研究所', 'U000000002')");
        exec("INSERT INTO unit (item_9, unitcode) VALUES ('乙公司', 'U000000003')");
        // A unit without a name, and below an expert without a unit code: neither may slip into a
        // package through a NULL.
        exec("INSERT INTO unit (item_9, unitcode) VALUES (NULL, 'U000000004')");
        for (const char *c : {"U000000001", "U000000002", "U000000003", "U000000004"})
            exec("INSERT INTO unitexpert (unitcode, item_187, item_180) VALUES (?, 1, '专家')", {QString::fromLatin1(c)});
        exec("INSERT INTO unitexpert (unitcode, item_187, item_180) VALUES (NULL, 2, '无单位专家')");
    }

    void achievement(const char *item4, const char *dqdm, const char *item1, const char *item3, const char *item9) {
        // Each value has a use: item_sjdc '0' means not yet exported, item_120 is 25 bytes in GBK
        // and so too long for the ledger's 20, and item_13 holds a tab and a line break, the
        // separators of the tab text.
        exec("INSERT INTO vemb (item_4, item_dqdm, item_1, item_3, item_9, item_120, item_sjdc, item_sjdr, item_13) "
             "VALUES (?, ?, ?, ?, ?, ?, '0', '1', ?)",
             {QString::fromLatin1(item4), QString::fromLatin1(dqdm),
              item1 ? QVariant(QString::fromLatin1(item1)) : QVariant(), QString::fromUtf8(item3),
              QString::fromUtf8(item9), QStringLiteral("地方登记号123456789012345"),
              QStringLiteral("公告\t内容\r\n第二行")});
    }

    // List rows by key (item_4 followed by item_dqdm), with the stored
    // secrecy level as the list shows it.
    std::vector<vemb::ExportListRow> rows(std::initializer_list<std::pair<const char *, bool>> ticks) {
        std::vector<vemb::ExportListRow> out;
        for (const auto &[key, ticked] : ticks) {
            const QString k = QString::fromLatin1(key);
            // The level is read now, so change item_1 before calling rows(), not after.
            const QString item1 = value("SELECT item_1 FROM vemb WHERE item_4 = ? AND item_dqdm = ?", {k.left(10), k.mid(10)});
            out.push_back({{k.left(10), k.mid(10)}, item1, ticked});
        }
        return out;
    }
};

} // namespace etest
