#pragma once
// The renumbering tool's work (w_item4): every achievement of one year and
// unit code gets a new registration number in one consecutive block, and
// its completing units, completers, committee members, patents and export
// ledger rows follow it.
//
// The entered number is the lowest number of the block: with N records the
// highest old number gets S + N - 1 and the lowest S.  The whole run is one
// transaction holding the write locks of the tables it changes; the keys
// are moved in an order in which no record ever takes a number another one
// still holds, and every statement is checked for the rows it was meant to
// change, so a run either moves everything or nothing.  The counter
// vemb_dmtj is not changed.

#include "runtime/datastore.h"
#include "runtime/transaction.h"

#include <QString>

#include <vector>

namespace vemb {

// The list of the tool: item_4, item_dqdm and the first 96 other columns of
// vemb, by year and unit code, highest number first.
const rt::DataWindowDef &itemRenumberList();   // d_item_4

struct RenumberInput {
    QString year;       // four digits
    int start = 0;      // the lowest sequence of the block
    QString unitCode;   // trimmed
};

// Checks what the user typed (sle_2, sle_3): "" and the input when it can
// be used, else the message saying why not.
QString checkRenumberInput(const QString &number, const QString &unitCode, RenumberInput *input);

struct RenumberMove {
    QString oldNumber;
    QString newNumber;
};

// The moves for the rows of the list (highest old number first): the new
// numbers, or "" and the refusal when the block leaves the six digits.
QString planRenumbering(const RenumberInput &input, const QStringList &oldNumbers, std::vector<RenumberMove> *moves);

// The order in which the keys can be moved without a collision: the records
// that move up first, highest first, then those that move down, lowest
// first; records that keep their number are left out.
std::vector<RenumberMove> collisionFreeOrder(const std::vector<RenumberMove> &moves);

// The tables whose rows carry an achievement's key and follow it, in the
// order they are updated (vemb first).
const QStringList &renumberedTables();

struct RenumberResult {
    bool ok = false;
    long records = 0;        // achievements given a new number
    long ledgerRows = 0;     // dcqkk rows moved with them
    QString error;           // why the run was rolled back
};

// Runs the moves in one transaction on tr.
RenumberResult runRenumbering(rt::Transaction &tr, const QString &unitCode, const std::vector<RenumberMove> &moves);

} // namespace vemb
