// Packages read by the import engine and stored by the save, for the faults
// that live between the two: the values as the reader gives them ("" for an
// empty text field), the overwrite and the removal of stored namesakes as
// sets, the save's own check for namesakes under its locks, and what the
// save says it did.

#include "import/duplicates.h"
#include "import/importsave.h"

#include "app/failuretext.h"
#include "import_support.h"
#include "support/fixtures.h"
#include "support/scriptedboxes.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using vemb::ImportEngine;
using vemb::UnitLevel;
using vemb::MemberRole;
using vemb::PackageName;

const PackageName kFixed{PackageName::Kind::Fixed, QString()};

// The members of a package, from rows of each.
struct Rows {
    std::array<std::vector<QVariantList>, vemb::kMemberRoles> of;
    std::vector<QVariantList> &operator[](MemberRole r) { return of[static_cast<size_t>(r)]; }
    itest::Package package() const {
        itest::Package p;
        for (int r = 0; r < vemb::kMemberRoles; ++r)
            p.set(vemb::importMemberName(static_cast<MemberRole>(r), kFixed),
                  itest::text(static_cast<MemberRole>(r), of[static_cast<size_t>(r)]));
        return p;
    }
};

// A main row with values set by name; empty texts are written as empty
// fields, exactly as any writer of the format writes them.
QVariantList achievement(const QString &item4, const QString &name, const std::map<QString, QVariant> &values = {}) {
    std::map<QString, QVariant> v{{QStringLiteral("item_4"), item4},
                                  {QStringLiteral("item_dqdm"), QStringLiteral("ABC")},
                                  {QStringLiteral("item_3"), name},
                                  {QStringLiteral("item_9"), QStringLiteral("某某研究所")},
                                  {QStringLiteral("item_cglb"), QStringLiteral("1")}};
    for (const auto &[k, x] : values)
        v[k] = x;
    return itest::row(MemberRole::Main, v);
}

QVariantList completer(const QString &item4, int seq) {
    return itest::childRow(MemberRole::Completers, item4, QStringLiteral("ABC"), seq);
}

// A package of n achievements named prefix1 … prefixn, numbered 2025000001
// on, with a completer each.
Rows numbered(int n, const QString &prefix) {
    Rows rows;
    for (int i = 1; i <= n; ++i) {
        const QString no = QStringLiteral("2025%1").arg(i, 6, 10, QLatin1Char('0'));
        rows[MemberRole::Main].push_back(achievement(no, prefix + QString::number(i)));
        rows[MemberRole::Completers].push_back(completer(no, 1));
    }
    return rows;
}

class PackageSave : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<vtest::TempDatabase>(tr, GetParam());
        VEMB_REQUIRE_PG(*db);
        ASSERT_TRUE(db->ok()) << qPrintable(db->error());
        exec(QStringLiteral("delete from userid"));
        exec(QStringLiteral("insert into userid (unit_code, unit_name, unit_level) values ('ZZZ', '本机构', '1')"));
        makeArea(tr, owned, area);
    }
    static void makeArea(rt::Transaction &t, std::array<std::unique_ptr<rt::DataStore>, 7> &stores,
                         vemb::EditArea &a) {
        for (size_t i = 0; i < a.stores.size(); ++i) {
            stores[i] = std::make_unique<rt::DataStore>(
                dw::definitionRef(QString::fromLatin1(vemb::reportImportMembers()[i].definition)));
            stores[i]->SetTransObject(t);
            a.stores[i] = stores[i].get();
        }
    }
    void exec(const QString &sql, const QVariantList &args = {}) {
        ASSERT_TRUE(tr.exec(sql, args)) << qPrintable(sql) << ": " << qPrintable(tr.SQLErrText);
    }
    QString value(const QString &sql, const QVariantList &args = {}) {
        const std::optional<QVariant> x = tr.selectValue(sql, args);
        if (!x)
            return QStringLiteral("<none>");
        return x->isNull() ? QStringLiteral("<null>") : x->toString();
    }
    // The package written, chosen and loaded by an agency for its own unit.
    void load(const Rows &rows, ImportEngine &engine, vemb::EditArea &into, rt::Transaction &t) {
        const QString path = dir.filePath(QStringLiteral("cgsbqy.zip"));
        ASSERT_TRUE(rows.package().write(path));
        ASSERT_EQ(engine.choose(path, QFileInfo(path).fileName(), UnitLevel::ManagementAgency),
                  ImportEngine::Choice::Unpacked)
            << qPrintable(engine.reason());
        ImportEngine::LoadHooks hooks;
        hooks.chooseTarget = []() { return vemb::ImportTarget{QStringLiteral("ZZZ"), QStringLiteral("本机构")}; };
        ASSERT_EQ(itest::told(engine.load(into, t, UnitLevel::ManagementAgency, itest::asking(hooks))).result,
                  ImportEngine::Load::Loaded)
            << qPrintable(boxes.lastText());
    }
    void load(const Rows &rows) { load(rows, engine, area, tr); }
    vemb::SaveInput input(std::vector<vemb::StoredAchievement> overwrite = {}) const {
        return vemb::SaveInput{engine.source(), UnitLevel::ManagementAgency, engine.st_wcdw(), engine.st_jgdm(),
                               engine.zlqk_exist, std::move(overwrite)};
    }
    vemb::SaveOutcome save(std::vector<vemb::StoredAchievement> overwrite = {}) {
        return vemb::saveImport(area, tr, input(std::move(overwrite)));
    }
    QString stored(const char *column, const QString &name) {
        return value(QStringLiteral("select %1 from vemb where item_3 = ?").arg(QString::fromLatin1(column)), {name});
    }
    void storeAchievement(const QString &item4, const QString &dqdm, const QString &name, const QString &unit) {
        exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9, item_cglb) values (?, ?, ?, ?, '1')"),
             {item4, dqdm, name, unit});
        for (int s = 1; s <= 2; ++s)
            exec(QStringLiteral("insert into cgwcr (item_4, item_dqdm, item_187, item_180) values (?, ?, ?, '旧完成人')"),
                 {item4, dqdm, s});
        exec(QStringLiteral("insert into cgwcdw (item_4, item_dqdm, item_176) values (?, ?, 1)"), {item4, dqdm});
    }

    rt::Transaction tr;
    std::unique_ptr<vtest::TempDatabase> db;
    QTemporaryDir dir;
    vtest::ScriptedBoxes boxes;
    std::array<std::unique_ptr<rt::DataStore>, 7> owned;
    vemb::EditArea area;
    ImportEngine engine;
};

INSTANTIATE_TEST_SUITE_P(Dbms, PackageSave, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

// Every rule of the older codes, with the values as a package delivers
// them: an empty field is "" after the reader, and counts as no value.
TEST_P(PackageSave, OlderCodesAreConvertedFromTheValuesAsThePackageGivesThem) {
    struct Case {
        const char *name;
        std::map<QString, QVariant> in;    // "" where the package's field is empty
        std::map<QString, QString> want;   // as stored; "" for an empty text
    };
    const QString e = QStringLiteral("");
    auto s = [](const char *x) { return QString::fromUtf8(x); };
    const std::vector<Case> cases = {
        {"3;4;5; with an empty hzzhfs", {{s("item_161"), s("3;4;5;")}, {s("hzzhfs"), e}},
         {{s("item_161"), s("7")}, {s("hzzhfs"), s("3;2;1;")}}},
        {"2; with an empty hzzhfs", {{s("item_161"), s("2;")}, {s("hzzhfs"), e}},
         {{s("item_161"), e}, {s("hzzhfs"), e}}},
        {"1;3; with an empty hzzhfs", {{s("item_161"), s("1;3;")}, {s("hzzhfs"), e}},
         {{s("item_161"), s("1")}, {s("hzzhfs"), e}}},
        {"hzzhfs filled stays", {{s("item_161"), s("4;")}, {s("hzzhfs"), s("9;")}},
         {{s("item_161"), s("7")}, {s("hzzhfs"), s("9;")}}},
        {"an empty item_161 builds no list", {{s("item_161"), e}, {s("hzzhfs"), e}},
         {{s("item_161"), e}, {s("hzzhfs"), e}}},
        {"05, 01 and an empty 135: step 4",
         {{s("gjkjjh"), s("05")}, {s("item_126"), s("01")}, {s("gjkjjh_135"), e}, {s("gjkjjhfl"), e}},
         {{s("gjkjjh"), s("05")}, {s("gjkjjh_135"), e}, {s("gjkjjhfl"), s("2")}}},
        {"05, 01 and 135 set: unchanged",
         {{s("gjkjjh"), s("05")}, {s("item_126"), s("01")}, {s("gjkjjh_135"), s("1")}, {s("gjkjjhfl"), e}},
         {{s("gjkjjhfl"), e}}},
        {"an empty gjkjjh with 01: unchanged", {{s("gjkjjh"), e}, {s("item_126"), s("01")}, {s("gjkjjh_135"), e}},
         {{s("gjkjjh"), e}, {s("gjkjjhfl"), e}}},
        {"01", {{s("gjkjjh"), s("01")}, {s("gjkjjh_135"), e}, {s("item_126"), s("0102")}},
         {{s("gjkjjh_135"), s("2")}, {s("gjkjjhfl"), s("1")}}},
        {"02", {{s("gjkjjh"), s("02")}}, {{s("gjkjjh_135"), s("1")}, {s("gjkjjhfl"), s("1")}}},
        {"17 with plan 1", {{s("gjkjjh"), s("17")}, {s("item_140"), s("1")}},
         {{s("gjkjjh"), s("04")}, {s("gjkjjhfl"), s("2")}}},
        {"21", {{s("gjkjjh"), s("21")}}, {{s("gjkjjh"), s("99")}, {s("gjkjjhfl"), s("2")}}},
        {"124_1 02 and 04", {{s("item_124_1"), s("02")}}, {{s("item_124_1"), s("01")}}},
        {"124_1 04", {{s("item_124_1"), s("04")}}, {{s("item_124_1"), s("12")}}},
        {"33 1 with plan 7", {{s("item_33"), s("1")}, {s("item_140"), s("7")}},
         {{s("item_33"), s("4")}, {s("gjkjjh"), s("05")}}},
        {"plan 6", {{s("item_140"), s("6")}}, {{s("gjkjjh"), s("06")}}},
        {"all empty: nothing changes",
         {{s("gjkjjh"), e}, {s("gjkjjh_135"), e}, {s("gjkjjhfl"), e}, {s("item_124_1"), e}, {s("item_161"), e},
          {s("hzzhfs"), e}, {s("item_33"), e}, {s("item_126"), e}, {s("item_140"), e}},
         {{s("gjkjjh"), e}, {s("gjkjjh_135"), e}, {s("gjkjjhfl"), e}, {s("item_124_1"), e}, {s("item_161"), e},
          {s("hzzhfs"), e}, {s("item_33"), e}}},
    };
    Rows rows;
    int i = 0;
    for (const Case &c : cases) {
        const QString no = QStringLiteral("2025%1").arg(++i, 6, 10, QLatin1Char('0'));
        rows[MemberRole::Main].push_back(achievement(no, QStringLiteral("规则%1").arg(i), c.in));
        rows[MemberRole::Completers].push_back(completer(no, 1));
    }
    load(rows);
    // The reader's values, as the save receives them.
    EXPECT_EQ(area.main().GetItemString(1, QStringLiteral("hzzhfs")), u"");
    EXPECT_FALSE(area.main().GetItemString(1, QStringLiteral("hzzhfs")).isNull());
    const vemb::SaveOutcome out = save();
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("规则%1").arg(++i);
        for (const auto &[column, want] : c.want)
            EXPECT_EQ(stored(column.toLatin1().constData(), name), want) << qPrintable(column);
    }
}

// The patent flags and the institution merge, fed by empty package fields.
TEST_P(PackageSave, EmptyPackageFieldsFillThePatentFlagsAndTakeNoStoredInstitution) {
    exec(QStringLiteral("insert into unit (unitcode, item_9, unitlevel) values ('ZZZ0001000', '', '1')"));
    exec(QStringLiteral("insert into unitexpert (unitcode, item_187, item_180) values ('ZZZ0001000', 1, '无名所专家')"));
    Rows rows;
    const QString no = QStringLiteral("2025000001");
    rows[MemberRole::Main].push_back(achievement(no, QStringLiteral("专利成果"),
                                                 {{QStringLiteral("patent_type"), QStringLiteral("")},
                                                  {QStringLiteral("item_51_1"), QStringLiteral("")},
                                                  {QStringLiteral("outcomebelong"), QStringLiteral("")}}));
    rows[MemberRole::Completers].push_back(completer(no, 1));
    QVariantList patent = itest::childRow(MemberRole::Patents, no, QStringLiteral("ABC"), 1);
    const rt::TabLayout pl = itest::layoutOf(MemberRole::Patents);
    for (size_t c = 0; c < pl.size(); ++c) {
        if (pl[c].name == u"patent_ty")
            patent[static_cast<qsizetype>(c)] = QStringLiteral("3");
        if (pl[c].name == u"patent_st")
            patent[static_cast<qsizetype>(c)] = QStringLiteral("2");
    }
    rows[MemberRole::Patents].push_back(patent);
    // A nameless institution of the package, and one with a name.
    rows[MemberRole::Institutions].push_back(itest::row(MemberRole::Institutions, {{QStringLiteral("unitcode"), QStringLiteral("ABC0002000")},
                                                                                 {QStringLiteral("item_9"), QStringLiteral("")},
                                                                                 {QStringLiteral("unitlevel"), QStringLiteral("1")}}));
    rows[MemberRole::Institutions].push_back(itest::row(MemberRole::Institutions, {{QStringLiteral("unitcode"), QStringLiteral("ABC0003000")},
                                                                                 {QStringLiteral("item_9"), QStringLiteral("有名所")},
                                                                                 {QStringLiteral("unitlevel"), QStringLiteral("1")}}));
    rows[MemberRole::Experts].push_back(itest::row(MemberRole::Experts, {{QStringLiteral("unitcode"), QStringLiteral("")},
                                                                       {QStringLiteral("item_187"), 1},
                                                                       {QStringLiteral("item_180"), QStringLiteral("无所属专家")}}));
    load(rows);
    const vemb::SaveOutcome out = save();
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(stored("patent_type", QStringLiteral("专利成果")), u"3;");
    EXPECT_EQ(stored("item_51_1", QStringLiteral("专利成果")), u"3");
    // An empty institution reference stays empty.
    EXPECT_EQ(stored("outcomebelong", QStringLiteral("专利成果")), u"");
    // The nameless package institution took no stored nameless one's code
    // (a new code of its own, then gone with the nameless ones); the stored
    // one kept its expert until the nameless sweep.
    EXPECT_EQ(out.institutionsReplaced, 0);
    EXPECT_EQ(value(QStringLiteral("select unitcode from unit where item_9 = '有名所'")), u"ZZZ0003000");
    EXPECT_EQ(value(QStringLiteral("select count(*) from unitexpert where item_180 = '无名所专家'")), u"1");
    // The expert without an institution code is dropped, not given to one.
    EXPECT_EQ(out.droppedExperts, 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from unitexpert where item_180 = '无所属专家'")), u"0");
}

// 同名覆盖 through the reader and the save: every namesake of the loaded
// achievements goes with its child and ledger rows, the counters step back
// as one by one deletions would leave them, and the notice says so.
TEST_P(PackageSave, TheOverwriteDeletesEveryNamesakeAsOneSetAndSaysWhatItDid) {
    const int n = 40;
    const Rows rows = numbered(n, QStringLiteral("覆盖成果"));
    // Stored namesakes: two of the first, blanks around names and units, a
    // reported one with its ledger row; others stay.
    for (int i = 1; i <= n; i += 2)
        storeAchievement(QStringLiteral("2024%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("DEF"),
                         QStringLiteral(" 覆盖成果%1 ").arg(i), QStringLiteral("某某研究所 "));
    storeAchievement(QStringLiteral("2023000001"), QStringLiteral("GHI"), QStringLiteral("覆盖成果1"),
                     QStringLiteral("某某研究所"));
    storeAchievement(QStringLiteral("2024000900"), QStringLiteral("DEF"), QStringLiteral("覆盖成果1"),
                     QStringLiteral("别的研究所"));
    exec(QStringLiteral("insert into dcqkk (dcpc, nf, item_4, item_dqdm) values ('0001', '2024', '2024000003', 'DEF')"));
    // Counters: DEF's 2024 last number is its highest overwritten one, and
    // GHI's 2023 counter reaches 0.
    exec(QStringLiteral("insert into vemb_dmtj (year, cglb, dqdm, xh, item_4) values ('2024', '1', 'DEF', 30, '2024000039')"));
    exec(QStringLiteral("insert into vemb_dmtj (year, cglb, dqdm, xh, item_4) values ('2023', '1', 'GHI', 1, '2023000001')"));
    load(rows);
    const auto plan = vemb::overwritePlan(area.main(), tr);
    ASSERT_TRUE(plan.has_value()) << qPrintable(tr.SQLErrText);
    ASSERT_EQ(plan->size(), static_cast<size_t>(n / 2 + 1));
    // What one by one deletions would leave of the counters.
    long xh = 30;
    QString last = QStringLiteral("2024000039");
    for (const vemb::StoredAchievement &a : *plan)
        if (a.dqdm == u"DEF") {
            --xh;
            if (a.item4 == last)
                last = QStringLiteral("2024%1").arg(last.mid(4).toLong() - 1, 6, 10, QLatin1Char('0'));
        }
    const vemb::SaveOutcome out = save(*plan);
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(out.overwritten, n / 2 + 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from vemb")), QString::number(n + 1));
    EXPECT_EQ(value(QStringLiteral("select count(*) from vemb where item_dqdm in ('DEF', 'GHI')")), u"1");
    EXPECT_EQ(value(QStringLiteral("select item_4 from vemb where item_dqdm = 'DEF'")), u"2024000900");
    EXPECT_EQ(value(QStringLiteral("select count(*) from cgwcr where item_180 = '旧完成人'")), u"2");
    EXPECT_EQ(value(QStringLiteral("select count(*) from cgwcdw")), u"1");
    EXPECT_EQ(value(QStringLiteral("select count(*) from dcqkk")), u"0");
    EXPECT_EQ(value(QStringLiteral("select xh from vemb_dmtj where dqdm = 'DEF'")).toDouble(), static_cast<double>(xh));
    EXPECT_EQ(value(QStringLiteral("select item_4 from vemb_dmtj where dqdm = 'DEF'")), last);
    EXPECT_EQ(value(QStringLiteral("select count(*) from vemb_dmtj where dqdm = 'GHI'")), u"0");
    EXPECT_EQ(vemb::saveNotice(out).split(u'\n').value(1),
              QStringLiteral("存储科技成果%1项（其中%2项换了新的成果登记号），覆盖库中同名成果%3项。")
                  .arg(n)
                  .arg(out.renumbered)
                  .arg(n / 2 + 1));
}

// A namesake stored after the user's check (by another desk) stops the
// save, which then changes nothing; a planned namesake gone meanwhile too.
TEST_P(PackageSave, TheSaveChecksForNamesakesAgainUnderItsLocks) {
    load(numbered(3, QStringLiteral("成果")));
    ASSERT_EQ(vemb::firstLoadedDuplicate(area.main(), tr), 0);
    // Meanwhile another desk stores the second.
    storeAchievement(QStringLiteral("2024000002"), QStringLiteral("DEF"), QStringLiteral("成果2"),
                     QStringLiteral("某某研究所"));
    vemb::SaveOutcome out = save();
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.message.contains(QStringLiteral("成果“成果2”（第一完成单位“某某研究所”）在库中已有同名成果（登记号2024000002）")))
        << qPrintable(out.message);
    EXPECT_TRUE(out.message.contains(QStringLiteral("请重新排重")));
    EXPECT_EQ(value(QStringLiteral("select count(*) from vemb")), u"1");
    // Overwriting it stores the package.
    auto plan = vemb::overwritePlan(area.main(), tr);
    ASSERT_TRUE(plan && plan->size() == 1);
    // A plan whose namesake another desk deleted meanwhile fails and keeps all.
    for (const char *t : {"vemb", "cgwcr", "cgwcdw"})
        exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
    out = save(*plan);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.message.contains(QStringLiteral("库中已没有登记号为2024000002（单位代码DEF）的成果")))
        << qPrintable(out.message);
    storeAchievement(QStringLiteral("2024000002"), QStringLiteral("DEF"), QStringLiteral("成果2"),
                     QStringLiteral("某某研究所"));
    out = save(*plan);
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(value(QStringLiteral("select count(*) from vemb")), u"3");
}

// The check under the locks matches as the duplicate check does: blanks at
// either end of a stored name or unit do not hide a namesake stored by
// another desk, while a tab or a full-width blank is part of the name.
TEST_P(PackageSave, TheCheckUnderTheLocksSeesAStoredNamesakeThroughBlanksAtItsEnds) {
    load(numbered(3, QStringLiteral("成果")));
    ASSERT_EQ(vemb::firstLoadedDuplicate(area.main(), tr), 0);
    // Meanwhile another desk stores these.
    storeAchievement(QStringLiteral("2024000001"), QStringLiteral("DEF"), QStringLiteral("\t成果1"),
                     QStringLiteral("某某研究所"));
    storeAchievement(QStringLiteral("2024000002"), QStringLiteral("DEF"), QStringLiteral("  成果2 "),
                     QStringLiteral(" 某某研究所  "));
    storeAchievement(QStringLiteral("2024000003"), QStringLiteral("DEF"), QStringLiteral("成果3　"),
                     QStringLiteral("某某研究所"));
    vemb::SaveOutcome out = save();
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.message.contains(QStringLiteral("成果“成果2”（第一完成单位“某某研究所”）在库中已有同名成果（登记号2024000002）")))
        << qPrintable(out.message);
    EXPECT_EQ(value(QStringLiteral("select count(*) from vemb")), u"3");
    // Without it the others are no namesakes: the package is stored beside them.
    for (const char *t : {"vemb", "cgwcr", "cgwcdw"})
        exec(QStringLiteral("delete from %1 where item_4 = '2024000002'").arg(QString::fromLatin1(t)));
    out = save();
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(value(QStringLiteral("select count(*) from vemb")), u"5");
}

// Two desks load one package and save it at the same moment: one stores
// it, the other is refused by the namesake check under the locks.
TEST_P(PackageSave, TwoDesksSavingOnePackageStoreItOnce) {
    const int n = 60;
    const Rows rows = numbered(n, QStringLiteral("同包成果"));
    const itest::Package p = rows.package();
    const QString path = dir.filePath(QStringLiteral("cgsbqy.zip"));
    ASSERT_TRUE(p.write(path));
    // Each desk on its own connection, made in its own thread.
    struct Desk {
        vemb::SaveOutcome out;
        QString failure;
    };
    Desk desks[2];
    std::latch checked(2);
    std::mutex loadLock;
    auto run = [&](Desk *d) {
        rt::Transaction t;
        t.DBMS = tr.DBMS;
        t.Database = tr.Database;
        t.ServerName = tr.ServerName;
        t.UserID = tr.UserID;
        t.DBPass = tr.DBPass;
        t.DBParm = tr.DBParm;
        t.setBaseDirectory(tr.baseDirectory());
        std::array<std::unique_ptr<rt::DataStore>, 7> stores;
        vemb::EditArea a;
        ImportEngine engine;
        ImportEngine::LoadHooks hooks;
        hooks.chooseTarget = []() { return vemb::ImportTarget{QStringLiteral("ZZZ"), QStringLiteral("本机构")}; };
        // The loads one after the other (their notices go to one script of
        // answers), the saves at once.
        std::unique_lock<std::mutex> loading(loadLock);
        if (t.Connect() != 0)
            d->failure = t.SQLErrText;
        else {
            makeArea(t, stores, a);
            if (engine.choose(path, QFileInfo(path).fileName(), UnitLevel::ManagementAgency) !=
                    ImportEngine::Choice::Unpacked ||
                itest::told(engine.load(a, t, UnitLevel::ManagementAgency, itest::asking(hooks))).result !=
                    ImportEngine::Load::Loaded)
                d->failure = QStringLiteral("not loaded");
            // Each desk's own check finds nothing stored.
            else if (vemb::firstLoadedDuplicate(a.main(), t) != 0)
                d->failure = QStringLiteral("a duplicate before the save");
        }
        loading.unlock();
        checked.arrive_and_wait();
        if (d->failure.isEmpty())
            d->out = vemb::saveImport(a, t,
                                      vemb::SaveInput{engine.source(), UnitLevel::ManagementAgency, engine.st_wcdw(),
                                                      engine.st_jgdm(), engine.zlqk_exist, {}});
        t.Disconnect();
    };
    std::thread a(run, &desks[0]), b(run, &desks[1]);
    a.join();
    b.join();
    ASSERT_EQ(desks[0].failure, QString());
    ASSERT_EQ(desks[1].failure, QString());
    EXPECT_NE(desks[0].out.ok, desks[1].out.ok) << qPrintable(desks[0].out.message) << " / "
                                                << qPrintable(desks[1].out.message);
    const vemb::SaveOutcome &refused = desks[0].out.ok ? desks[1].out : desks[0].out;
    EXPECT_TRUE(refused.message.contains(QStringLiteral("可能刚由其他工作站存储"))) << qPrintable(refused.message);
    EXPECT_EQ(value(QStringLiteral("select count(*) from vemb")), QString::number(n));
    EXPECT_EQ(value(QStringLiteral("select count(distinct item_3) from vemb")), QString::number(n));
    EXPECT_EQ(value(QStringLiteral("select count(*) from cgwcr")), QString::number(n));
}

// Experts of level-2 institutions without their parent in the package are
// dropped by the merge; the save's notice says how many and why, with the
// stored and renumbered counts.
TEST_P(PackageSave, TheNoticeSaysWhatWasStoredAndWhatWasDroppedAndWhy) {
    exec(QStringLiteral("insert into unit (unitcode, item_9, unitlevel) values ('ZZZ0001000', '已登记所', '1')"));
    Rows rows;
    for (int i = 1; i <= 2; ++i) {
        const QString no = QStringLiteral("2025%1").arg(i, 6, 10, QLatin1Char('0'));
        rows[MemberRole::Main].push_back(achievement(no, QStringLiteral("成果%1").arg(i)));
        rows[MemberRole::Completers].push_back(completer(no, 1));
    }
    rows[MemberRole::Completers].push_back(completer(QStringLiteral("2025000077"), 1));   // of no achievement
    for (int u = 1; u <= 2; ++u)
        rows[MemberRole::Institutions].push_back(
            itest::row(MemberRole::Institutions, {{QStringLiteral("unitcode"), QStringLiteral("ABC00090%10").arg(u)},
                                                  {QStringLiteral("item_9"), QStringLiteral("无上级室%1").arg(u)},
                                                  {QStringLiteral("unitlevel"), QStringLiteral("2")}}));
    rows[MemberRole::Institutions].push_back(
        itest::row(MemberRole::Institutions, {{QStringLiteral("unitcode"), QStringLiteral("ABC0005000")},
                                              {QStringLiteral("item_9"), QStringLiteral("已登记所")},
                                              {QStringLiteral("unitlevel"), QStringLiteral("1")}}));
    for (int e = 1; e <= 5; ++e)
        rows[MemberRole::Experts].push_back(
            itest::row(MemberRole::Experts, {{QStringLiteral("unitcode"), QStringLiteral("ABC0009%1").arg(e % 2 ? "010" : "020")},
                                             {QStringLiteral("item_187"), e},
                                             {QStringLiteral("item_180"), QStringLiteral("专家%1").arg(e)}}));
    load(rows);
    const vemb::SaveOutcome out = save();
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(out.experts, 0);
    EXPECT_EQ(out.droppedExperts, 5);
    EXPECT_EQ(value(QStringLiteral("select count(*) from unitexpert")), u"0");
    EXPECT_EQ(out.droppedChildren[1], 1);
    EXPECT_EQ(vemb::saveNotice(out),
              QStringLiteral("数据存储完毕！\n"
                             "存储科技成果2项（其中2项换了新的成果登记号）。\n"
                             "存储机构单位3个（其中1个取代库中的同名单位），专家0名。\n"
                             "有5名专家没有存储：其所属机构单位不在上报包中。\n"
                             "有1条附表记录没有存储（成果完成单位0条，成果完成人1条，鉴定委员会人员0条，专利0条）："
                             "上报包中没有其所属的成果。"));
}

// 排重且删除 of many loaded achievements with their child rows: every
// stored one goes with exactly its own rows, in one pass over each store.
TEST_P(PackageSave, TheRemovalOfStoredDuplicatesTakesExactlyTheirRows) {
    const int n = 300;
    Rows rows;
    for (int i = 1; i <= n; ++i) {
        const QString no = QStringLiteral("2025%1").arg(i, 6, 10, QLatin1Char('0'));
        rows[MemberRole::Main].push_back(achievement(no, QStringLiteral("排重成果%1").arg(i)));
        for (int s = 1; s <= 2; ++s) {
            rows[MemberRole::Completers].push_back(completer(no, s));
            rows[MemberRole::Units].push_back(itest::childRow(MemberRole::Units, no, QStringLiteral("ABC"), s));
        }
        rows[MemberRole::Committee].push_back(itest::childRow(MemberRole::Committee, no, QStringLiteral("ABC"), 1));
        rows[MemberRole::Patents].push_back(itest::childRow(MemberRole::Patents, no, QStringLiteral("ABC"), 1));
        if (i % 3 == 0)
            exec(QStringLiteral("insert into vemb (item_4, item_dqdm, item_3, item_9) values (?, 'DEF', ?, ' 某某研究所')"),
                 {QStringLiteral("2024%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("排重成果%1 ").arg(i)});
    }
    load(rows);
    EXPECT_EQ(vemb::removeStoredDuplicates(area, tr), n / 3);
    EXPECT_EQ(area.main().RowCount(), n - n / 3);
    for (MemberRole r : vemb::kChildRoles) {
        EXPECT_EQ(vemb::countOrphans(area.main(), area[r]), 0);
        const long per = r == MemberRole::Completers || r == MemberRole::Units ? 2 : 1;
        EXPECT_EQ(area[r].RowCount(), per * (n - n / 3));
    }
    for (long row = 1; row <= area.main().RowCount(); ++row)
        EXPECT_NE(area.main().GetItemString(row, QStringLiteral("item_3")).mid(4).toInt() % 3, 0);
    const vemb::SaveOutcome out = save();
    ASSERT_TRUE(out.ok) << qPrintable(out.message);
    EXPECT_EQ(value(QStringLiteral("select count(*) from cgwcr")), QString::number(2 * (n - n / 3)));
}

TEST(FailureText, SaysTheReasonInTheSystemsWordsAndNoInternals) {
    const struct {
        const char *detail;
        const char *reason;
    } cases[] = {
        {"UNIQUE constraint failed: zlqk.item_4, zlqk.item_dqdm, zlqk.item_no Unable to fetch row", "库中已有编号相同的记录。"},
        {"ERROR:  duplicate key value violates unique constraint \"zlqk_pkey\"", "库中已有编号相同的记录。"},
        {"database is locked Unable to fetch row", "数据库正由其他工作站使用，请稍后再试。"},
        {"ERROR:  canceling statement due to lock timeout", "数据库正由其他工作站使用，请稍后再试。"},
        {"database or disk is full", "磁盘空间已满。"},
        {"attempt to write a readonly database", "数据库不能写入（只读或没有权限）。"},
        {"server closed the connection unexpectedly", "与数据库的连接已断开。"},
        {"UpdateStoresLocked 不能在已打开的事务中调用。", "数据库没有完成这一步。"},
        {"库中已没有登记号为2024000002（单位代码DEF）的成果", "库中已没有登记号为2024000002（单位代码DEF）的成果"},
        {"something else entirely", "数据库没有完成这一步。"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vemb::reasonInUserWords(QString::fromUtf8(c.detail)), QString::fromUtf8(c.reason)) << c.detail;
    EXPECT_EQ(vemb::failureText(QStringLiteral("存储成果的专利"), QStringLiteral("UNIQUE constraint failed: zlqk.item_4")),
              QStringLiteral("存储成果的专利时出错：库中已有编号相同的记录。"));
}

} // namespace
