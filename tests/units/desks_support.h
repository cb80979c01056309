#pragma once
// The actions of another desk, each on its own connection to the same
// database, for the tests of several desks at once.

#include "runtime/transaction.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <latch>

namespace rt {
class DataStore;
}

namespace desks {

// The connection properties of a connected transaction object, copied so
// that another thread can connect to the same database.
struct Connection {
    QString dbms, database, server, user, password, dbparm;

    static Connection of(const rt::Transaction &tr) {
        return {tr.DBMS, tr.dbms() == rt::Dbms::SQLite ? tr.databaseFile() : tr.Database, tr.ServerName, tr.UserID,
                tr.DBPass, tr.DBParm};
    }
    bool connect(rt::Transaction &tr) const {
        tr.DBMS = dbms;
        tr.Database = database;
        tr.ServerName = server;
        tr.UserID = user;
        tr.DBPass = password;
        tr.DBParm = dbparm;
        return tr.Connect() == 0;
    }
};

// An action of a desk: "" when it went through whole, otherwise why not.
using Action = std::function<QString(rt::Transaction &)>;

// Runs the action in a thread of its own on a connection of its own; with a
// latch, every desk starts the action at the same moment.
inline std::future<QString> atDesk(const Connection &c, Action action, std::latch *start = nullptr) {
    return std::async(std::launch::async, [c, action = std::move(action), start]() -> QString {
        rt::Transaction tr;
        const bool connected = c.connect(tr);
        if (start)
            start->arrive_and_wait();
        if (!connected)
            return QStringLiteral("connect: ") + tr.SQLErrText;
        QString r = action(tr);
        tr.Disconnect();
        return r;
    });
}

// Appends new subordinate units that keep the store's rules to a d_userlist store.
void addUnits(rt::DataStore &list, const QStringList &codes);

// The desk's actions.
QString storeUnits(rt::Transaction &tr, const QStringList &codes);
QString importRegistration(rt::Transaction &tr, const QString &ownCode, const QStringList &codes);
// Replaces zdxx with rows of the fields field0, field1, ..., every name
// beginning with namePrefix.
QString replaceZdxx(rt::Transaction &tr, const QString &field, const QString &namePrefix, int rows);
QString importClasses(rt::Transaction &tr, const QString &plan, int classes);
QString initialise(rt::Transaction &tr);

} // namespace desks
