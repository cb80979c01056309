#pragma once
// The database initialisation: the seven achievement tables are dropped and
// created afresh from the schema registry, then the rows of the unit,
// working and statistics tables are deleted.  The own unit, the passwords,
// the help texts and the code tables are not touched.
//
// Everything runs as one transaction: when a statement fails, nothing has
// changed.  Tables that are not there are not dropped and not emptied.

#include "runtime/transaction.h"

#include <QString>
#include <QStringList>

namespace vemb {

// The tables whose rows the initialisation deletes, in its order.
QStringList initialisationEmptiedTables();

// The statements of an initialisation on a database that holds the tables
// `existing` (lower case): the drops, the creations with their indexes, the
// deletions.
QStringList initialisationStatements(rt::Dbms dbms, const QStringList &existing);

struct InitialisationOutcome {
    bool ok = false;
    QString error;         // the database's text when !ok
    int statements = 0;    // statements run
};

InitialisationOutcome initialiseDatabase(rt::Transaction &tr);

} // namespace vemb
