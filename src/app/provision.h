#pragma once
// A fresh installation: the settings file, the database with every
// registered table, and the seed rows.  No password is seeded; the first
// ones are set through the change dialogs.

#include "runtime/transaction.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vemb {

// Creates every table of the schema registry that the database does not
// hold yet, in one transaction.
bool createSchema(rt::Transaction &tr, QString *err = nullptr);

// Loads the seed rows (code items the system names, the province list, a
// plainly marked sample for the other code lists, the help texts) into
// empty tables, in one transaction.
bool loadSeedRows(rt::Transaction &tr, QString *err = nullptr);

// The settings file of a fresh installation on the embedded default.
QByteArray defaultIniContents();

// Copies the pictures of the login and the main frame into dir, leaving
// pictures that are already there.  Returns false when one cannot be written.
bool installPictures(const QString &dir, QString *err = nullptr);

// ---- the files an installation is made with ------------------------------

// What a subsystem writes into every installation beside the database (the
// certificates' templates): a name for the messages ("证书模板") and a
// writer that writes what dir lacks, never replacing a file that is there,
// false with the reason in err.  The subsystems register theirs once, before
// an installation is made or completed; a second registration of a name
// replaces the first.
using InstallationFilesWriter = std::function<bool(const QString &dir, QString *err)>;
void addInstallationFiles(const QString &name, InstallationFilesWriter write);
// The names registered, in the order of registration.
QStringList installationFileNames();
// Runs every registered writer on dir in order.  False at the first that
// fails, with "没有写入<name>：<reason>" in err.  Both provisioning paths call
// it before the settings file is written, and the start-up for what an
// installation lacks.
bool writeInstallationFiles(const QString &dir, QString *err = nullptr);

enum class ProvisionResult { Created, Joined, AlreadyExists, Failed };

// Makes dir a fresh installation: the database (built under a temporary
// name and moved into place when complete), the registered installation
// files (the certificate templates), the pictures, and last the settings file, so that a run stopped at any point
// leaves either no installation or a whole one.  A dir that holds a
// complete database of this system but no "vemb10.ini" is an installation
// whose making stopped: it is finished around that database, which is
// kept.  Refuses, changing nothing, when dir holds "vemb10.ini", or a
// "vemb10.db" that is not such a database.  message says what happened.
ProvisionResult newInstallation(const QString &dir, QString *message);

// ---- an installation on a PostgreSQL database ------------------------------

// The connection values of a libpq connection string that the settings
// file keeps: "servername" host[:port], "database", "userid".
struct PgConnInfo {
    QString host;
    QString port;
    QString dbname;
    QString user;

    QString serverName() const { return port.isEmpty() ? host : host + u':' + port; }
};

// Reads a libpq connection string ("host=… port=… dbname=… user=…" or a
// postgresql:// URI).  nullopt, with the reason in why, for a syntax error,
// a password, a key the settings file cannot keep, or no database name.
std::optional<PgConnInfo> parsePgConnInfo(const QString &conninfo, QString *why);

// The settings file of an installation on that database; no password.
QByteArray pgIniContents(const PgConnInfo &info);

// Sets the connection properties as the settings file gives them.
void applyPgConnInfo(rt::Transaction &tr, const PgConnInfo &info);

// What the connected database holds of the schema registry.
struct SchemaCheck {
    enum class State { Empty, Complete, Partial, Different, Error };
    State state = State::Error;
    QString detail;   // the missing tables, the table and column that differ, or the error
};
SchemaCheck checkSchema(rt::Transaction &tr);

// Makes dir an installation on the PostgreSQL database the connection
// string names.  An empty database gets every table and the seed rows in
// one transaction (Created); one that holds every table with its columns is
// joined, only the settings file being written (Joined); either way the
// registered installation files are written before the settings file.  A database
// that holds only some of the tables, or a table with other columns, is
// refused; so is a dir that holds an installation.  A failure before the
// tables are committed creates nothing on the server; tables once committed
// are never dropped (another desk may have joined them), so a failure after
// that leaves them, writes no settings file, and a second run joins them.
// message says what happened.
ProvisionResult newPgInstallation(const QString &dir, const QString &conninfo, QString *message);

} // namespace vemb
