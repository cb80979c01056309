#pragma once
// A fresh installation: the settings file, the database with every
// registered table, and the seed rows.  No password is seeded; the first
// ones are set through the change dialogs.

#include "runtime/transaction.h"

#include <QString>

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

enum class ProvisionResult { Created, AlreadyExists, Failed };

// Makes dir a fresh installation.  Refuses, changing nothing, when dir
// already holds "vemb10.ini" or "vemb10.db".  message says what happened.
ProvisionResult newInstallation(const QString &dir, QString *message);

} // namespace vemb
