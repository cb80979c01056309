/*
 * Builds the list of SQL statements that resets the database and runs it under one write lock. The
 * list is made from the table names found once the lock is held, and goes in the order drop,
 * create, delete. The first failing statement rolls everything back, and the database's text for
 * it goes to the caller in the outcome.
 */
#include "dbadmin/initialise.h"

#include "datawindows/schema.h"
#include "runtime/writelock.h"

namespace vemb {

QStringList initialisationEmptiedTables() {
    return {QStringLiteral("userlist"),   QStringLiteral("cgsanf"),     QStringLiteral("vemb_report_result"),
            QStringLiteral("unit"),       QStringLiteral("unitexpert"), QStringLiteral("unit_ready"),
            QStringLiteral("dfjhzdxx"),   QStringLiteral("djb_max")};
}

QStringList initialisationStatements(rt::Dbms dbms, const QStringList &existing) {
    QStringList out;
    for (const QString &t : dw::achievementDropOrder())
        if (existing.contains(t))
            out << QStringLiteral("drop table %1").arg(t);
    // Created whether or not the table was there before, so the drops have to come first. With
    // existing holding just unit, the list has no drop, all creations and one delete.
    for (const QString &t : dw::achievementCreateOrder())
        out += dw::tableRef(t).createStatements(dbms);
    for (const QString &t : initialisationEmptiedTables())
        if (existing.contains(t))
            out << QStringLiteral("delete from %1").arg(t);
    return out;
}

InitialisationOutcome initialiseDatabase(rt::Transaction &tr) {
    InitialisationOutcome out;
    // Every table it drops or empties, so that no other desk writes one of
    // them while it works.
    rt::LockedScope scope(tr, dw::achievementCreateOrder() + initialisationEmptiedTables());
    if (!scope.ok()) {
        out.error = tr.SQLErrText;
        return out;
    }
    const QStringList statements = initialisationStatements(tr.dbms(), tr.tables());
    for (const QString &sql : statements) {
        if (!tr.exec(sql)) {
            // The text is taken before the rollback, which could replace it.
            out.error = tr.SQLErrText;
            scope.rollback();
            return out;
        }
        ++out.statements;
    }
    if (!scope.commit()) {
        out.error = tr.SQLErrText;
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace vemb
