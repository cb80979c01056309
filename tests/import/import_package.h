#pragma once
// Achievements stored in an installation and exported from it as a report
// package, for the import's round trips.

#include "runtime/transaction.h"

#include <QString>

namespace itest {

// Stores n achievements of unit dqdm (numbers 2025000001...) with Chinese
// names, long texts with line breaks, amounts, a date, nulls and empty
// texts, each with completing units, completers, committee members and a
// patent, and an institution with two experts named as their first
// completing unit.
void storeSampleAchievements(rt::Transaction &tr, const QString &dqdm, int n);

// Exports every stored achievement as the installation's report package
// into dir; the package's path, or "" with why.
QString exportPackage(rt::Transaction &tr, const QString &dir, QString *why);

} // namespace itest
