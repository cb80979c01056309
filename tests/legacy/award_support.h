#pragma once
// A small installation for the award export tests: a management agency of
// code 110 and four award records, on SQLite or PostgreSQL.

#include "formats/archive.h"
#include "legacy/awardexport.h"
#include "support/eitherdb.h"
#include "support/files.h"

#include <QDir>
#include <QVariant>
#include <gtest/gtest.h>

namespace atest {

using vtest::dirEntries;

class AwardDb : public vtest::EitherDb {
public:
    using EitherDb::EitherDb;

    void seed() {
        exec("DELETE FROM userid");
        exec("INSERT INTO userid (unit_code, unit_name, unit_level) VALUES ('110', '某市科技局', '1')");
        award("2024000001", "110", "甲项目", "3", QStringLiteral("市科技局"));
        award("2024000002", "110", "乙项目", "3", QStringLiteral("市科技局"));
        award("2023000003", "111", "丙项目", "3", QStringLiteral("区科委"));
        award("2024000004", "110", "丁项目（未审核）", "1", QStringLiteral("市科技局"));
        exec("INSERT INTO jlxxzdxx (zddm, xxdm, xxmc, sort) VALUES ('jldj', '2', '二等奖', 2)");
        exec("INSERT INTO jlxxzdxx (zddm, xxdm, xxmc, sort) VALUES ('jldj', '1', '一等奖', 1)");
    }

    void award(const char *item4, const char *dqdm, const char *xmmc, const QVariant &check, const QVariant &belong) {
        exec("INSERT INTO jlxx (item_4, item_dqdm, xmmc, jlmc, jldj, hjnd, check_status, outcomebelong, item_sjdr, "
             "item_sjdc) VALUES (?, ?, ?, '科技进步奖', '1', '2024', ?, ?, '1', '0')",
             {QString::fromLatin1(item4), QString::fromLatin1(dqdm), QString::fromUtf8(xmmc),
              check.isNull() ? QVariant() : QVariant(check.toString()), belong});
    }
    void ledger(const QString &dcpc, const QString &nf, const QString &item4, const QString &dqdm) {
        exec("INSERT INTO dcqkk_dfjlxx (dcpc, nf, sj, item_4, item_3, item_dqdm, sfdc) VALUES (?, ?, ?, ?, '项目', ?, '0')",
             {dcpc, nf, QDate(2026, 1, 5), item4, dqdm});
    }

    // List rows as the window reads them: key "item_4"+"item_dqdm", tick.
    std::vector<vemb::AwardListRow> rows(std::initializer_list<std::pair<const char *, bool>> ticks) {
        std::vector<vemb::AwardListRow> out;
        for (const auto &[key, ticked] : ticks) {
            const QString k = QString::fromLatin1(key);
            vemb::AwardListRow r;
            r.key = {k.left(10), k.mid(10)};
            auto v = [&](const char *col) {
                auto x = m_tr.selectValue(
                    QStringLiteral("SELECT %1 FROM jlxx WHERE item_4 = ? AND item_dqdm = ?").arg(QString::fromLatin1(col)),
                    {r.key.item4, r.key.dqdm});
                return x && !x->isNull() ? x->toString() : QString();
            };
            r.checkStatus = v("check_status");
            r.outcomeBelong = v("outcomebelong");
            r.ticked = ticked;
            out.push_back(r);
        }
        return out;
    }

    // The members of a package: name -> rows read back through the tab reader.
    static std::map<QString, std::vector<QVariantList>> members(const QString &zip) {
        std::map<QString, std::vector<QVariantList>> out;
        rt::ArchiveError err;
        auto listed = rt::listArchive(zip, &err);
        EXPECT_TRUE(listed) << qPrintable(err.message);
        if (!listed)
            return out;
        std::vector<rt::ExpectedMember> expected;
        for (const rt::ArchiveEntry &e : *listed)
            expected.push_back(rt::ExpectedMember{e.name});
        auto un = rt::unpackArchive(zip, expected, &err);
        EXPECT_TRUE(un) << qPrintable(err.message);
        if (!un)
            return out;
        for (const rt::ArchiveEntry &e : *listed) {
            const rt::TabLayout &layout =
                e.name.startsWith(QLatin1String("jlxxzdxx")) ? vemb::awardCodeLayout() : vemb::awardRecordLayout();
            rt::TabTextError terr;
            auto rows = rt::readTabText(un->bytes(e.name), layout, e.name, &terr);
            EXPECT_TRUE(rows) << qPrintable(terr.message());
            out[e.name] = rows ? rows->rows : std::vector<QVariantList>{};
        }
        return out;
    }
};

} // namespace atest
