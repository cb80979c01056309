// The ODBC interface of the settings file through real drivers of Debian:
// psqlODBC ("PostgreSQL Unicode", odbc-postgresql) against the test server
// and the SQLite ODBC driver ("SQLite3", libsqliteodbc) on an installation's
// file.  The connection, a subordinate-unit store and a registration
// package import, each read back through the database's own driver.

#include "desks_support.h"

#include "datawindows/definitions.h"
#include "runtime/datastore.h"
#include "runtime/writelock.h"
#include "shared/archiver.h"
#include "support/fixtures.h"
#include "units/registration.h"
#include "units/registrationpackage.h"

#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>

namespace {

// Turns each row into one string with "|" between the fields, such as "101|单位101|1". A null reads
// "<null>", which keeps it apart from an empty text.
QStringList rows(rt::Transaction &tr, const QString &sql) {
    QStringList out;
    tr.select(sql, {}, [&](const QSqlRecord &r) {
        QStringList f;
        for (int i = 0; i < r.count(); ++i)
            f << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
        out << f.join(u'|');
        return true;
    });
    return out;
}

// Holds two connections to one database: sqlca on the database's own driver and odbc through the
// ODBC driver. The tests write through one and read through the other, so a value that a driver
// alters on its way shows up as a difference.
class Odbc : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        VEMB_REQUIRE_PG(db);
        ASSERT_TRUE(db.ok()) << qPrintable(db.error());
        odbc.DBMS = QStringLiteral("ODBC");
        // ServerName is split at the colon: "localhost:5433" gives SERVER=localhost and PORT=5433.
        // The four values go into a single arg() call, which replaces the places in one pass, so a
        // "%" in a value is not taken for a place.
        if (db.isPg())
            odbc.DBParm = QStringLiteral("ConnectString='DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4'")
                              .arg(sqlca.ServerName.section(u':', 0, 0), sqlca.ServerName.section(u':', 1),
                                   sqlca.Database, sqlca.UserID);
        else
            odbc.DBParm = QStringLiteral("ConnectString='DRIVER={SQLite3};Database=%1'").arg(sqlca.databaseFile());
        ASSERT_EQ(odbc.Connect(), 0) << qPrintable(odbc.SQLErrText);
    }
    // Runs before the members are destroyed, so the ODBC connection is closed while the temporary
    // database still exists.
    void TearDown() override { odbc.Disconnect(); }

    vtest::TempDatabase db{sqlca, GetParam()};
    rt::Transaction odbc;
};

TEST_P(Odbc, ConnectsAndSeesTheTablesAndTheSeedRows) {
    for (const char *t : {"userid", "userlist", "zdxx", "vemb", "dfjhzdxx"})
        EXPECT_TRUE(odbc.hasTable(QString::fromLatin1(t))) << t;
    // Looks the row up with two bound text values and expects Chinese text back, so parameters and
    // results both pass through the driver's text conversion.
    EXPECT_EQ(odbc.selectValue(QStringLiteral("select xxmc from zdxx where zddm = ? and xxdm = ?"),
                               {QStringLiteral("unit_level"), QStringLiteral("1")})
                  ->toString(),
              QStringLiteral("管理机构"));
    EXPECT_EQ(odbc.selectValue(QStringLiteral("select count(*) from zdxx where zddm = 'unit_level'"))->toInt(), 2);
}

TEST_P(Odbc, StoresSubordinateUnitsAsTheDatabaseReadsThem) {
    ASSERT_EQ(desks::storeUnits(odbc, {QStringLiteral("101"), QStringLiteral("102")}), QString());
    // The unit numbers start at 1 in the empty table and follow the order of the codes given.
    const QStringList expected{QStringLiteral("101|单位101|1"), QStringLiteral("102|单位102|2")};
    const QString sql = QStringLiteral("select unit_code, unit_name, unit_no from userlist order by unit_code");
    EXPECT_EQ(rows(sqlca, sql), expected);
    EXPECT_EQ(rows(odbc, sql), expected);

    // A changed name and a new unit: updates located by the key, one unit.
    rt::DataStore list(dw::definitionRef(u"d_userlist"));
    list.SetTransObject(odbc);
    // The list is read before 103 is stored and keeps its two rows. Its later Update must write
    // the changed name of row 1 and leave the new unit alone.
    ASSERT_EQ(list.Retrieve(), 2);
    list.SetItem(1, QStringLiteral("unit_name"), QStringLiteral("第一研究所"));
    ASSERT_EQ(desks::storeUnits(odbc, {QStringLiteral("103")}), QString());
    ASSERT_EQ(list.Update(), 1) << qPrintable(list.lastError());
    // Read through sqlca, so the changed name has to be visible to another connection and not just
    // to the one that wrote it.
    EXPECT_EQ(rows(sqlca, QStringLiteral("select unit_name from userlist order by unit_code")),
              (QStringList{QStringLiteral("第一研究所"), QStringLiteral("单位102"), QStringLiteral("单位103")}));

    // A store that fails half-way (another desk stored 105 meanwhile)
    // leaves nothing of itself behind.
    rt::DataStore stale(dw::definitionRef(u"d_userlist"));
    stale.SetTransObject(odbc);
    // Three rows, without 105: the list is numbered and checked against a state that the insert
    // below makes out of date.
    ASSERT_EQ(stale.Retrieve(), 3);
    desks::addUnits(stale, {QStringLiteral("104"), QStringLiteral("105")});
    // Goes in through the other connection after stale was read, so the clash on 105 can come to
    // light only when the store reaches the table.
    ASSERT_TRUE(sqlca.exec(QStringLiteral("insert into userlist (unit_code, unit_name, unit_lrbz, unit_no) "
                                          "values ('105', '别处存的单位', '0', 9)")));
    EXPECT_FALSE(vemb::storeSubordinateUnits(stale, 1, odbc).ok) << "the table keeps one unit to a code";
    // 104 was new and would have been accepted by itself; its absence shows that the whole store
    // was undone. 105 keeps the other desk's name.
    EXPECT_EQ(rows(sqlca, QStringLiteral("select unit_code || '=' || unit_name from userlist order by unit_code")),
              (QStringList{QStringLiteral("101=第一研究所"), QStringLiteral("102=单位102"), QStringLiteral("103=单位103"),
                           QStringLiteral("105=别处存的单位")}));
    // The connection goes on working after the rollback.
    ASSERT_EQ(desks::storeUnits(odbc, {QStringLiteral("106")}), QString());
    // Five units: 101, 102, 103, 105 and 106.
    EXPECT_EQ(odbc.selectValue(QStringLiteral("select count(*) from userlist"))->toInt(), 5);
}

TEST_P(Odbc, ImportsARegistrationPackage) {
    // The package takes the full way round: export to this folder, unpack, read into fresh stores,
    // install over ODBC. The stores it was made from end with their block, so what is installed
    // can come only from the zip file.
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    {
        // The package of an upper-level agency.
        rt::DataStore own(dw::definitionRef(u"d_userid"));
        rt::DataStore list(dw::definitionRef(u"d_userlist"));
        const long r = own.InsertRow(0);
        own.SetItem(r, QStringLiteral("unit_code"), QStringLiteral("ABC"));
        own.SetItem(r, QStringLiteral("unit_name"), QStringLiteral("某省科学技术厅"));
        own.SetItem(r, QStringLiteral("unit_level"), QStringLiteral("1"));
        for (int i = 1; i <= 3; ++i) {
            const long s = list.InsertRow(0);
            list.SetItem(s, QStringLiteral("unit_code"), QStringLiteral("10%1").arg(i));
            list.SetItem(s, QStringLiteral("unit_name"), QStringLiteral("第%1研究所").arg(i));
            list.SetItem(s, QStringLiteral("unit_lrbz"), QStringLiteral("0"));
            list.SetItem(s, QStringLiteral("unit_no"), static_cast<qlonglong>(i));
        }
        const vemb::ArchiverResult made = vemb::exportRegistration(out.path(), own, list);
        ASSERT_TRUE(made.ok) << qPrintable(made.message);
    }
    // An earlier registration that the import replaces.
    ASSERT_EQ(desks::storeUnits(odbc, {QStringLiteral("901")}), QString());

    // The members are read from the unpacked package further down, so p has to live until
    // readRegistration is done.
    vemb::UnpackedPackage p = vemb::unpackPackage(out.filePath(QStringLiteral("jgb.zip")), vemb::registrationMembers());
    ASSERT_TRUE(p) << qPrintable(p.result.message);
    rt::DataStore own(dw::definitionRef(u"d_userid"));
    rt::DataStore list(dw::definitionRef(u"d_userlist"));
    QString why;
    ASSERT_TRUE(vemb::readRegistration(p.members, own, list, &why)) << qPrintable(why);
    // Only this step touches the database; reading the package fills own and list in memory.
    ASSERT_TRUE(vemb::installRegistration(own, list, odbc, &why)) << qPrintable(why);

    EXPECT_EQ(rows(sqlca, QStringLiteral("select unit_code, unit_name, unit_level from userid")),
              QStringList{QStringLiteral("ABC|某省科学技术厅|1")});
    const QString sql = QStringLiteral("select unit_code, unit_name from userlist order by unit_code");
    const QStringList expected{QStringLiteral("101|第1研究所"), QStringLiteral("102|第2研究所"),
                               QStringLiteral("103|第3研究所")};
    // Unit 901 has to be gone: the import replaces the subordinate units and does not add to them.
    EXPECT_EQ(rows(sqlca, sql), expected);
    EXPECT_EQ(rows(odbc, sql), expected);
}

// A desk on the ODBC interface waits, like the others, while another desk
// holds the subordinate units (an advisory lock when the server behind the
// driver is PostgreSQL, the file's write lock on SQLite).
TEST_P(Odbc, DesksOnEitherDriverWaitForEachOther) {
    // The fixture's connection is closed for the first half, so the desk below is the only one on
    // the ODBC driver. It is opened again for the second half.
    odbc.Disconnect();
    // The connect string in DBParm already names driver, server and database, so the other
    // properties stay empty.
    desks::Connection c{QStringLiteral("ODBC"), {}, {}, {}, {}, odbc.DBParm};
    // Outlives both lock blocks and is used for each half in turn, so its destructor never waits
    // for a desk while a lock is held here.
    std::future<QString> done;
    {
        rt::LockedScope other(sqlca, {QStringLiteral("userlist")});
        ASSERT_TRUE(other.ok()) << qPrintable(sqlca.SQLErrText);
        done = desks::atDesk(c, [](rt::Transaction &tr) { return desks::storeUnits(tr, {QStringLiteral("101")}); });
        EXPECT_EQ(done.wait_for(std::chrono::milliseconds(400)), std::future_status::timeout) << "it did not wait";
        // Written while the lock is held and the desk is waiting. After the commit both units must
        // be there, so the desk's store has to work beside a row that appeared in the meantime.
        ASSERT_TRUE(sqlca.exec(QStringLiteral("insert into userlist (unit_code, unit_name, unit_lrbz, unit_no) "
                                              "values ('102', '先存的单位', '0', 1)")));
        ASSERT_TRUE(other.commit()) << qPrintable(sqlca.SQLErrText);
    }
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(done.get(), QString());
    EXPECT_EQ(rows(sqlca, QStringLiteral("select unit_code from userlist order by unit_code")),
              (QStringList{QStringLiteral("101"), QStringLiteral("102")}));

    // And the other way round: a desk on the database's own driver waits
    // while the ODBC desk holds the units.
    ASSERT_EQ(odbc.Connect(), 0) << qPrintable(odbc.SQLErrText);
    {
        rt::LockedScope other(odbc, {QStringLiteral("userlist")});
        ASSERT_TRUE(other.ok()) << qPrintable(odbc.SQLErrText);
        // The roles are swapped: the lock is now held over ODBC and the waiting desk connects with
        // the properties of sqlca.
        done = desks::atDesk(desks::Connection::of(sqlca),
                             [](rt::Transaction &tr) { return desks::storeUnits(tr, {QStringLiteral("103")}); });
        EXPECT_EQ(done.wait_for(std::chrono::milliseconds(400)), std::future_status::timeout) << "it did not wait";
        ASSERT_TRUE(other.commit()) << qPrintable(odbc.SQLErrText);
    }
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(done.get(), QString());
    // 101 and 102 from the first half and 103 from the second.
    EXPECT_EQ(odbc.selectValue(QStringLiteral("select count(*) from userlist"))->toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(Driver, Odbc, ::testing::Values("sqlite", "pg"),
                         [](const auto &info) { return info.param; });

} // namespace
