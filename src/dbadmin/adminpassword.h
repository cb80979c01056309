#pragma once
// The administrator password (inipw.pw) where the database initialisation
// and the backup and restore gates ask for it.

#include "runtime/transaction.h"

#include <QString>

namespace vemb {

enum class InitialisationPassword {
    Admitted,
    Missing,   // nothing typed but blanks: "您必须输口令！"
    Wrong,     // "对不起！口令错，您不能进行初始化操作！"
};

// The initialisation's check: the typed text trimmed; empty is refused
// without reading the database; a plain stored value is trimmed too.
// With no password stored every text is wrong.
InitialisationPassword checkInitialisationPassword(rt::Transaction &tr, const QString &typed);

// The gates' check: the typed text exactly as typed, one read of inipw.
// A failed read, no row, a null or an empty stored value admit nobody.
bool gateAdmits(rt::Transaction &tr, const QString &typed);

} // namespace vemb
