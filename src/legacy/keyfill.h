#pragma once
// The key-filling tool's work (w_vembgmjj) over table vemb_gmjj: every
// row's vembid becomes its rept_cgid written as a whole number of twenty
// digits with leading zeros (a null rept_cgid gives a null key).
//
// The keys are worked out and checked for every row before any is set: a
// value that is not a whole number from 0 below 10^20, one too large to be
// held exactly, and two rows that would get the same key refuse the whole
// fill, which then changes nothing.

#include "runtime/datastore.h"

#include <QString>

#include <optional>

namespace vemb {

// The tool's list: every column of vemb_gmjj, updating it by gmjj_no.
const rt::DataWindowDef &keyFillList();   // d_vemb_gmjj

// The key of a value: twenty digits; nullopt (with why) when it cannot be
// one.  A null value is no key (and no refusal): check isNull first.
std::optional<QString> keyOf(double value, QString *why);

struct KeyFillResult {
    bool ok = false;
    long changed = 0;   // rows whose vembid now differs from what it was
    QString error;
};

// Fills vembid of every row of the store, or none.
KeyFillResult fillKeys(rt::DataStore &store);

} // namespace vemb
