/*
 * Makes synthetic report packages and loads them through the import engine. makeMembers builds the
 * rows of all members in memory from one random generator and then writes them member by member.
 * startLoadBench checks the argument and silences message boxes before it creates the
 * installation. chooseAndLoad ties a store to each member role, lets the engine unpack the package
 * and only then loads it into those stores.
 */
#include "bench/packagegen.h"

#include "app/provision.h"
#include "bench/generator.h"
#include "datawindows/definitions.h"
#include "runtime/fileops.h"
#include "runtime/messagebox.h"
#include "runtime/tablayout.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>
#include <cstdio>
#include <map>

namespace bench {

using vemb::MemberRole;

namespace {

// A row of a register table: texts of its widths, long texts of a few
// hundred characters, numbers.
QVariantList registerRow(QRandomGenerator &rng, const rt::TabLayout &layout, const std::map<QString, QVariant> &set) {
    // A value given in set by column name wins over a generated one. Values are appended in layout
    // order, so an index into the row is the column's position; a column type without a case
    // appends nothing and would move the later values one place left.
    QVariantList row;
    for (const rt::TabColumn &c : layout) {
        const auto it = set.find(c.name);
        if (it != set.end()) {
            row << it->second;
            continue;
        }
        switch (c.type) {
        case rt::ColType::LongVarchar:
            row << chineseText(rng, 200 + static_cast<int>(rng.bounded(400u)), true);
            break;
        case rt::ColType::Char:
            // Width 20 asks for min(9, 12) = 9 characters and width 40 for 12; below 8 the text is
            // a single digit from 1 to 9.
            row << (c.width >= 8 ? chineseText(rng, std::min(c.width / 2 - 1, 12), false)
                                 : QString::number(rng.bounded(9u) + 1).left(c.width));
            break;
        case rt::ColType::Integer:
        case rt::ColType::Numeric:
            row << static_cast<int>(rng.bounded(2u));
            break;
        case rt::ColType::Date:
            row << QDate(2020, 1, 1).addDays(rng.bounded(1500u));
            break;
        }
    }
    return row;
}

} // namespace

rt::TabLayout layoutOf(MemberRole r) {
    for (const vemb::ImportMemberSpec &m : vemb::reportImportMembers())
        if (m.role == r)
            return rt::tabLayout(dw::definitionRef(QString::fromLatin1(m.definition)), 1, m.columns);
    return {};
}

// The seven members of the package.
bool makeMembers(int achievements, const QString &dir, const vemb::ReportPackageNames &names, qint64 *total,
                 PackageNames *seen, const ChildCounts &children) {
    // The seed is fixed so that the draws repeat from run to run. An added or removed draw changes
    // the values generated after it.
    QRandomGenerator rng(20241229);
    // Indexed by the number of the MemberRole: 0 the main rows, 1 to 4 the children in the order
    // of tables, 5 the institutions, 6 the experts. The writing loop casts the index back to the
    // role, so the order must match the enum.
    std::array<std::vector<QVariantList>, vemb::kMemberRoles> rows;
    static const char *tables[] = {"vemb", "cgwcdw", "cgwcr", "jdwyhmd", "zlqk"};
    // The leading 0 is a filler that lets m index per and tables alike.
    const int per[] = {0, children[0], children[1], children[2], children[3]};
    for (int i = 1; i <= achievements; ++i) {
        QVariantList main = achievementRow(rng, i);
        // The two key values and the names for seen are read by position, and before main is moved
        // into rows, which leaves it without its values. The keys go to childRow so that the
        // children carry those of their achievement.
        const QString item4 = main[22].toString();
        const QString dqdm = main[77].toString();
        main[75] = QStringLiteral("0");
        main[76] = QStringLiteral("0");
        if (seen)
            seen->achievements.emplace_back(main[20].toString(), main[40].toString());
        rows[0].push_back(std::move(main));
        for (int m = 1; m <= 4; ++m)
            for (int s = 1; s <= per[m]; ++s)
                rows[static_cast<size_t>(m)].push_back(
                    childRow(rng, QString::fromLatin1(tables[m]), item4, dqdm, s));
    }
    const rt::TabLayout units = layoutOf(MemberRole::Institutions);
    const rt::TabLayout experts = layoutOf(MemberRole::Experts);
    for (int u = 1; u <= 1500; ++u) {
        // Qt reads up to two digits after the percent sign, so the marker is %10 and 00 follows
        // it: u = 1 gives ABC000100, u = 1500 gives ABC150000.
        const QString code = QStringLiteral("ABC%1000").arg(u, 4, 10, QLatin1Char('0'));
        rows[5].push_back(registerRow(rng, units,
                                      {{QStringLiteral("unitcode"), code},
                                       {QStringLiteral("unitlevel"), QStringLiteral("1")},
                                       {QStringLiteral("endlevel"), 1},
                                       {QStringLiteral("upunitcode"), QString()}}));
        // Position 12 of the row just pushed is taken as the name, which holds only while the
        // institutions' layout keeps that column there.
        if (seen)
            seen->institutions << rows[5].back()[12].toString();
        for (int e = 1; e <= 5; ++e)
            rows[6].push_back(registerRow(rng, experts, {{QStringLiteral("unitcode"), code},
                                                          {QStringLiteral("item_187"), e},
                                                          {QStringLiteral("item_181"), QStringLiteral("1")},
                                                          {QStringLiteral("item_182"), QStringLiteral("1970-01")},
                                                          {QStringLiteral("item_124_1"), QStringLiteral("01")}}));
    }
    // Written by the report package's writer, as the export writes them.
    for (int r = 0; r < vemb::kMemberRoles; ++r) {
        const vemb::ReportMember m = vemb::reportMemberOf(static_cast<MemberRole>(r));
        const QString name = names.member(m);
        vemb::ReportMemberWriter w(m, name);
        if (!w.open(QDir(dir).filePath(name))) {
            std::fprintf(stderr, "%s\n", qPrintable(w.error()));
            return false;
        }
        const rt::TabLayout &layout = vemb::reportLayout(m);
        for (const QVariantList &values : rows[static_cast<size_t>(r)]) {
            vemb::ReportRow row;
            row.reserve(layout.size());
            // value() yields an invalid QVariant past the end of a row, so a row shorter than the
            // layout is still written with all its columns.
            for (size_t c = 0; c < layout.size(); ++c)
                row.push_back(vemb::reportValueText(values.value(static_cast<qsizetype>(c)), layout[c]));
            if (!w.addRow(row)) {
                std::fprintf(stderr, "%s\n", qPrintable(w.error()));
                return false;
            }
        }
        // The size is taken once the member is finished. It is added to total, which is not reset
        // here, so the caller has to start it at 0.
        if (!w.finish()) {
            std::fprintf(stderr, "%s\n", qPrintable(w.error()));
            return false;
        }
        *total += w.bytes();
    }
    return true;
}

bool newInstallationIn(const QString &dir) {
    QString msg;
    if (vemb::newInstallation(dir, &msg) != vemb::ProvisionResult::Created) {
        std::fprintf(stderr, "%s\n", qPrintable(msg));
        return false;
    }
    return true;
}

int startLoadBench(const QStringList &args, const char *command, const QTemporaryDir &work, int *n, QString *inst) {
    *n = args.isEmpty() ? 5000 : args.front().toInt();
    // An argument that is no number becomes 0 in toInt and is refused here too.
    if (*n <= 0 || *n > 999999) {
        std::fprintf(stderr, "usage: vemb10-bench %s [ACHIEVEMENTS]\n", command);
        return 2;
    }
    // Set before the installation is made, so that a message box raised from here on gets the
    // answer 1 instead of waiting for a click. The handler stays in place after the return.
    rt::setMessageBoxHandler([](const rt::MessageBoxCall &) { return 1; });
    *inst = rt::joinPath(work.path(), QStringLiteral("inst"));
    return work.isValid() && newInstallationIn(*inst) ? 0 : 1;
}

Loaded chooseAndLoad(rt::Transaction &tr, const QString &package, EditStores *keep, const QString &target) {
    Loaded out;
    EditStores local;
    // With keep the stores and the engine outlive the call and the caller can go on with them;
    // otherwise they go at the return, after the counts are taken. area holds plain pointers into
    // stores and is usable only as long as these live.
    EditStores &e = keep ? *keep : local;
    auto &stores = e.stores;
    vemb::EditArea &area = e.area;
    for (size_t i = 0; i < stores.size(); ++i) {
        stores[i] = std::make_unique<rt::DataStore>(
            dw::definitionRef(QString::fromLatin1(vemb::reportImportMembers()[i].definition)));
        stores[i]->SetTransObject(tr);
        area.stores[i] = stores[i].get();
    }
    vemb::ImportEngine &engine = e.engine;
    // The target decides who loads: an empty one means a completing unit, any other a management
    // agency.
    const vemb::UnitLevel userType =
        target.isEmpty() ? vemb::UnitLevel::CompletingUnit : vemb::UnitLevel::ManagementAgency;
    if (engine.choose(package, QFileInfo(package).fileName(), userType) != vemb::ImportEngine::Choice::Unpacked) {
        out.reason = engine.reason();
        std::fprintf(stderr, "%s\n", qPrintable(out.reason));
        return out;
    }
    out.chosen = true;
    vemb::ImportEngine::LoadHooks hooks;
    hooks.chooseTarget = [target]() { return vemb::ImportTarget{target, QStringLiteral("接收单位")}; };
    const auto r = engine.load(area, tr, userType, hooks);
    // A failed load shows only in ok; reason is filled by a failed choice alone. The row counts
    // are read from the area in either case.
    out.ok = r.result == vemb::ImportEngine::Load::Loaded;
    out.mainRows = area.main().RowCount();
    for (MemberRole c : vemb::kChildRoles)
        out.childRows += area[c].RowCount();
    return out;
}

} // namespace bench
