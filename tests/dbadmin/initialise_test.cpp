// The database initialisation and the administrator password checks.

#include "app/password.h"
#include "app/provision.h"
#include "dbadmin/adminpassword.h"
#include "dbadmin/initialise.h"
#include "dbadmin_support.h"
#include "support/fixtures.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using vemb::InitialisationPassword;

// The state of the inipw table before a password is checked. Null and Empty are rows without a
// usable value, NoRow leaves the table as the fresh installation has it, and NoTable drops it.
enum class Stored { Hash, Plain, Null, Empty, NoRow, NoTable };

struct PasswordCase {
    const char *name;
    Stored stored;
    const char *typed;   // nullptr: the stored value itself
    // The two expected results are kept apart because the two checks differ on purpose: this one
    // tells missing from wrong, while the gate below only says yes or no.
    InitialisationPassword initialisation;
    bool gate;
};

// Initialisation ignores blanks around the password on both sides, the gate ignores none. With '
// abc ' stored as plain text, typing "abc" passes initialisation but not the gate, while typing "
// abc " passes both. Input of blanks alone counts as Missing, not Wrong, whatever is stored.
TEST(AdminPassword, InitialisationTrimsAndTheGatesMatchExactly) {
    const std::vector<PasswordCase> cases = {
        {"hash, as typed", Stored::Hash, "abc", InitialisationPassword::Admitted, true},
        {"hash, blanks around", Stored::Hash, " abc ", InitialisationPassword::Admitted, false},
        {"hash, other case", Stored::Hash, "ABC", InitialisationPassword::Wrong, false},
        {"hash, the stored form typed", Stored::Hash, nullptr, InitialisationPassword::Wrong, false},
        {"hash, blanks only", Stored::Hash, "   ", InitialisationPassword::Missing, false},
        {"plain with blanks, typed bare", Stored::Plain, "abc", InitialisationPassword::Admitted, false},
        {"plain with blanks, typed so", Stored::Plain, " abc ", InitialisationPassword::Admitted, true},
        {"no row", Stored::NoRow, "abc", InitialisationPassword::Wrong, false},
        {"no row, nothing typed", Stored::NoRow, "", InitialisationPassword::Missing, false},
        {"null", Stored::Null, "abc", InitialisationPassword::Wrong, false},
        {"empty stored, nothing typed", Stored::Empty, "", InitialisationPassword::Missing, false},
        {"empty stored, something typed", Stored::Empty, "x", InitialisationPassword::Wrong, false},
        {"no table, blanks are refused unread", Stored::NoTable, "  ", InitialisationPassword::Missing, false},
        {"no table", Stored::NoTable, "abc", InitialisationPassword::Wrong, false},
    };
    for (const PasswordCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new installation for each case, so that a row inserted or a table dropped by one case
        // cannot reach the next.
        vtest::TempInstallation inst;
        ASSERT_TRUE(inst.ok());
        switch (c.stored) {
        case Stored::Hash:
            ASSERT_TRUE(vemb::writeStoredPassword(sqlca, vemb::PasswordKind::Administrator, QStringLiteral("abc")));
            break;
        case Stored::Plain:
            // The blanks inside the quotes matter: they show whether a check trims the stored
            // value as well as the typed one.
            inst.exec(QStringLiteral("insert into inipw (pw) values (' abc ')"));
            break;
        case Stored::Null:
            inst.exec(QStringLiteral("insert into inipw (pw) values (null)"));
            break;
        case Stored::Empty:
            inst.exec(QStringLiteral("insert into inipw (pw) values ('')"));
            break;
        case Stored::NoRow:
            break;
        case Stored::NoTable:
            inst.exec(QStringLiteral("drop table inipw"));
            break;
        }
        // Only the hash case leaves typed null. It reads the hash back from the table and types
        // that, which must be refused: knowing the stored text is not knowing the password. No
        // case that drops the table comes through this query.
        QString typed = c.typed ? QString::fromUtf8(c.typed) : inst.value(QStringLiteral("select pw from inipw"));
        EXPECT_EQ(vemb::checkInitialisationPassword(sqlca, typed), c.initialisation);
        EXPECT_EQ(vemb::gateAdmits(sqlca, typed), c.gate);
    }
}

TEST(Initialisation, StatementsRunInTheirOrder) {
    // Every table the initialisation may touch is passed as present, so that each conditional drop
    // and delete appears in the result.
    QStringList all = dw::achievementDropOrder() + vemb::initialisationEmptiedTables();
    QStringList got;
    // Reduces a statement to its verb and table or index name, so column lists can change without
    // touching this test. A statement of another shape gives an empty string and fails the
    // comparison.
    static const QRegularExpression head(QStringLiteral("^(drop table|create table|create index|delete from) (\\w+)"));
    for (const QString &s : vemb::initialisationStatements(rt::Dbms::SQLite, all))
        got << head.match(s).captured(0);
    // The order is drops, then creates, then deletes, with the five vemb indexes straight after
    // their table. With no table present only the seven creates and five indexes are left, which
    // makes the 12 checked below.
    const QStringList expected = {
        "drop table vemb", "drop table cgwcdw", "drop table cgwcr", "drop table jdwyhmd", "drop table zlqk",
        "drop table dcqkk", "drop table vemb_dmtj", "create table vemb", "create index vemb_dqdm",
        "create index vemb_cglb", "create index vemb_item_3", "create index vemb_item_4",
        "create index vemb_sjdc", "create table cgwcr", "create table jdwyhmd", "create table cgwcdw",
        "create table zlqk", "create table dcqkk", "create table vemb_dmtj", "delete from userlist",
        "delete from cgsanf", "delete from vemb_report_result", "delete from unit", "delete from unitexpert",
        "delete from unit_ready", "delete from dfjhzdxx", "delete from djb_max"};
    EXPECT_EQ(got, expected);
    // Tables that are not there are neither dropped nor emptied.
    EXPECT_EQ(vemb::initialisationStatements(rt::Dbms::SQLite, {}).size(), 12);
}

// The tables an initialisation keeps as they are.
QStringList keptTables() {
    QStringList out;
    const QStringList emptied = vemb::initialisationEmptiedTables();
    for (const dw::TableDef &t : dw::tables())
        if (!t.achievementTable && !emptied.contains(t.qname()))
            out << t.qname();
    return out;
}

// Adds two rows to each defined table that exists, so that emptying and keeping can both be
// observed. It returns void because gtest's fatal assertions need that; a failed one leaves this
// helper, not the calling test.
void fillEveryTable(rt::Transaction &tr) {
    for (const dw::TableDef &t : dw::tables())
        if (tr.hasTable(t.qname())) {
            for (int seed : {7, 8})
                ASSERT_TRUE(vtest::insertSampleRow(tr, t.qname(), seed)) << t.name << ": " << qPrintable(tr.SQLErrText);
        }
}

// Cuts the full snapshot down to the given tables. A line that does not begin with a blank is a
// heading with the table name before its colon; the indented lines after it belong to that table,
// so keep holds until the next heading.
QStringList snapshotOf(rt::Transaction &tr, const QStringList &tables) {
    QStringList out;
    const QStringList all = vtest::databaseSnapshot(tr);
    bool keep = false;
    for (const QString &line : all) {
        if (!line.startsWith(u' '))
            keep = tables.contains(line.section(u':', 0, 0));
        if (keep)
            out << line;
    }
    return out;
}

// Checks that the recreated tables have the defined columns, by name and order, and no rows, and
// that the emptied tables which exist have no rows either. Column types are not compared.
void expectInitialised(rt::Transaction &tr) {
    for (const QString &t : dw::achievementCreateOrder()) {
        SCOPED_TRACE(qPrintable(t));
        QSqlRecord rec = tr.database().record(t);
        const dw::TableDef &def = dw::tableRef(t);
        // Fatal, because the loop below indexes def.columns by the record's field count.
        ASSERT_EQ(rec.count(), static_cast<int>(def.columns.size()));
        for (int i = 0; i < rec.count(); ++i)
            EXPECT_EQ(rec.fieldName(i).toLower(), def.columns[i].qname().toLower());
        EXPECT_EQ(vtest::rowCount(tr, t), 0);
    }
    for (const QString &t : vemb::initialisationEmptiedTables())
        if (tr.hasTable(t)) {
            EXPECT_EQ(vtest::rowCount(tr, t), 0) << qPrintable(t);
        }
}

enum class Before { Filled, AlreadyInitialised, WithoutTheSeven, OldDefinitions };

TEST(Initialisation, RecreatesTheSevenEmptiesTheEightKeepsTheRest) {
    const std::vector<std::pair<const char *, Before>> cases = {
        {"a database in use", Before::Filled},
        {"twice in a row", Before::AlreadyInitialised},
        {"none of the seven tables", Before::WithoutTheSeven},
        {"the seven tables of an older definition", Before::OldDefinitions},
    };
    for (const auto &[name, before] : cases) {
        SCOPED_TRACE(name);
        vtest::TempInstallation inst;
        ASSERT_TRUE(inst.ok());
        fillEveryTable(sqlca);
        // Created and filled by hand after fillEveryTable, so that the delete for this table has a
        // row to remove.
        inst.exec(QStringLiteral("create table djb_max (n integer)"));
        inst.exec(QStringLiteral("insert into djb_max values (1)"));
        if (before == Before::AlreadyInitialised) {
            ASSERT_TRUE(vemb::initialiseDatabase(sqlca).ok);
        }
        for (const QString &t : dw::achievementDropOrder()) {
            if (before == Before::WithoutTheSeven)
                inst.exec(QStringLiteral("drop table %1").arg(t));
            if (before == Before::OldDefinitions) {
                inst.exec(QStringLiteral("drop table %1").arg(t));
                inst.exec(QStringLiteral("create table %1 (item_4 char(10), old_column char(1))").arg(t));
                inst.exec(QStringLiteral("insert into %1 values ('1', '1')").arg(t));
            }
        }
        // Taken after the starting state is prepared, so the later comparison shows the effect of
        // the last initialisation alone.
        const QStringList kept = snapshotOf(sqlca, keptTables());
        // Guards the comparison below, since two empty snapshots would also be equal.
        ASSERT_GT(kept.size(), 40);   // rows of userid, inipw, vembadm, help texts, code tables

        vemb::InitialisationOutcome out = vemb::initialiseDatabase(sqlca);
        ASSERT_TRUE(out.ok) << qPrintable(out.error);
        expectInitialised(sqlca);
        EXPECT_EQ(vtest::rowCount(sqlca, QStringLiteral("djb_max")), 0);
        EXPECT_EQ(snapshotOf(sqlca, keptTables()), kept);
        // SQLite stores no sql text for the indexes it makes itself for key constraints, so the
        // condition counts only those made by create index: the five on vemb.
        EXPECT_EQ(inst.value(QStringLiteral("select count(*) from sqlite_master where type = 'index' and "
                                            "tbl_name = 'vemb' and sql is not null")),
                  QStringLiteral("5"));
    }
}

enum class Obstacle { ReaderHoldsTheFile, ForeignKeyOnVemb, ViewInPlaceOfATable };

// Each obstacle must make the whole run fail with a message and leave the database exactly as it
// was, including tables dropped before the failing statement.
TEST(Initialisation, AFailingStatementChangesNothing) {
    const std::vector<std::pair<const char *, Obstacle>> cases = {
        {"another connection is reading", Obstacle::ReaderHoldsTheFile},
        {"rows of another table refer to vemb", Obstacle::ForeignKeyOnVemb},
        {"a view stands where cgwcr belongs", Obstacle::ViewInPlaceOfATable},
    };
    for (const auto &[name, obstacle] : cases) {
        SCOPED_TRACE(name);
        vtest::TempInstallation inst;
        ASSERT_TRUE(inst.ok());
        fillEveryTable(sqlca);
        const QString reader = QStringLiteral("init-reader");
        {
            switch (obstacle) {
            case Obstacle::ReaderHoldsTheFile: {
                // Makes a lock conflict fail at once instead of waiting for the reader, which does
                // not let go until the run has returned.
                inst.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
                // The handle and the query live in the inner block because Qt wants no copies of a
                // connection in use when removeDatabase is called.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), reader);
                db.setDatabaseName(inst.dbFile());
                ASSERT_TRUE(db.open());
                ASSERT_TRUE(db.transaction());
                QSqlQuery q(db);
                // SQLite's plain begin takes no lock; the first read does. The lock then lasts
                // until the rollback further down, even after the query object is gone.
                ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from vemb")) && q.next());
                break;
            }
            case Obstacle::ForeignKeyOnVemb:
                // SQLite enforces foreign keys only when this is switched on for the connection.
                inst.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
                inst.exec(QStringLiteral("create table extra (a char(10), b char(3), "
                                         "foreign key (a, b) references vemb (item_4, item_dqdm))"));
                // The copied rows refer to existing vemb rows. Dropping vemb implies deleting its
                // rows, which these references forbid.
                inst.exec(QStringLiteral("insert into extra select item_4, item_dqdm from vemb"));
                break;
            case Obstacle::ViewInPlaceOfATable:
                inst.exec(QStringLiteral("drop table cgwcr"));
                // The name is now taken by a view, so neither drop table nor create table can
                // succeed on it. In the drop order vemb and cgwcdw come before cgwcr, so their
                // removal has to be undone.
                inst.exec(QStringLiteral("create view cgwcr as select item_4, item_dqdm from vemb"));
                break;
            }
        }
        const QStringList before = vtest::databaseSnapshot(sqlca);
        vemb::InitialisationOutcome out = vemb::initialiseDatabase(sqlca);
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(out.error.isEmpty());
        // Only the reader case registers this connection. It must end before the insert at the
        // bottom, which needs to write to the same file.
        if (QSqlDatabase::contains(reader)) {
            QSqlDatabase::database(reader).rollback();
            QSqlDatabase::database(reader).close();
            QSqlDatabase::removeDatabase(reader);
        }
        EXPECT_EQ(vtest::databaseSnapshot(sqlca), before);
        // A transaction left open would make the next statement part of the failed run.
        EXPECT_FALSE(sqlca.inTransaction());
        // Once the obstacle is gone the connection works as before.
        EXPECT_TRUE(sqlca.exec(QStringLiteral("insert into userlist (unit_code) values ('999')")));
    }
}

TEST(Initialisation, OnPostgreSQLADependentViewStopsItAndNothingChanges) {
    rt::Transaction tr;
    vtest::TempPgDatabase pg(tr);
    VEMB_REQUIRE_PG(pg);
    QString err;
    ASSERT_TRUE(vemb::createSchema(tr, &err)) << qPrintable(err);
    ASSERT_TRUE(vemb::loadSeedRows(tr, &err)) << qPrintable(err);
    fillEveryTable(tr);
    const QStringList kept = snapshotOf(tr, keptTables());

    // PostgreSQL refuses to drop a table that a view depends on unless cascade is given, so the
    // drop of vemb fails.
    ASSERT_TRUE(tr.exec(QStringLiteral("create view v_titles as select item_3 from vemb")));
    const QStringList before = vtest::databaseSnapshot(tr);
    vemb::InitialisationOutcome out = vemb::initialiseDatabase(tr);
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.error.isEmpty());
    EXPECT_EQ(vtest::databaseSnapshot(tr), before);

    ASSERT_TRUE(tr.exec(QStringLiteral("drop view v_titles")));
    // The first run meets filled tables, the second those just initialised. Both are compared with
    // the rows recorded before the failed attempt, so the kept tables must survive all three runs.
    for (int run = 0; run < 2; ++run) {
        out = vemb::initialiseDatabase(tr);
        ASSERT_TRUE(out.ok) << qPrintable(out.error);
        expectInitialised(tr);
        EXPECT_EQ(snapshotOf(tr, keptTables()), kept);
    }
}

} // namespace
