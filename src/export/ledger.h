#pragma once
// The export ledger on the export window's second page ("   已导出成果   "):
// its list layouts, the years and batches it offers, the ledger query of a
// year and a set of batches, and the ticks of the ledger list.
//
// The tick is the list's sfdc ("1" ticked, "0" not); it lives in the list
// only and is never stored.  Years and batches reach the database as bound
// values: a text holding quotes or SQL words is a value that matches no
// ledger row, never a part of a statement.

#include "runtime/datastore.h"
#include "runtime/transaction.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

namespace vemb {

struct AchievementKey;

// d_vemb_dcqk: the whole ledger, the tick shown but not changeable;
// sorted by batch as text, then year descending.
const rt::DataWindowDef &ledgerAllDef();
// d_vemb_dcqk_nfbc: one batch of one year (arguments: year, batch), the
// tick changeable.
const rt::DataWindowDef &ledgerYearBatchDef();
// The layout the batch choice re-creates the list from before it gives it
// the ledger query (ledgerQuery): tick, batch, registration year, date,
// unit code, local number and name, the key carried but not shown.
const rt::DataWindowDef &ledgerLayoutDef();
// The order of d_vemb_dcqk and of the layout: "dcpc A nf D".
std::vector<rt::SortKey> ledgerSort();

// The ledger query of the layout for one year and `batches` batch numbers:
// arguments are the year, then each batch.
QString ledgerQuery(int batches);
QVariantList ledgerQueryArguments(const QString &year, const QStringList &batches);

// The same query over another export ledger (a registered table with the
// columns dcpc and nf) whose list reads `sources`.
QString ledgerQuery(const QString &ledgerTable, const QString &sources, int batches);

// Makes a column the tick of a list or a ledger: a check box without a
// text, "1" ticked and "0" not, displayChars wide.
void makeTickColumn(rt::DwColumn &c, int displayChars);

// A column of a ledger list, left to right as the list shows it.  The
// registration year "成果年份" is the first four characters of item_4.
struct LedgerColumn {
    const char *column;     // the ledger's column, or "cgnf" computed
    const char *source;     // what the SELECT reads for it
    const char *heading;
    bool shown = true;      // false: carried, not shown
};
// A ledger list's columns derived from another list's: the same columns in
// the same order but for the changes named, each naming a column by its
// `column`.
class LedgerColumns {
public:
    explicit LedgerColumns(std::span<const LedgerColumn> base) : m_cols(base.begin(), base.end()) {}
    LedgerColumns &heading(const char *column, const char *heading);
    LedgerColumns &source(const char *column, const char *source);
    // The column read from the same source under another name.
    LedgerColumns &renamed(const char *column, const char *to);
    LedgerColumns &shown(const char *column);
    LedgerColumns &omitted(const char *column);
    // The column moved to just before another.
    LedgerColumns &movedBefore(const char *column, const char *before);
    operator std::span<const LedgerColumn>() const { return m_cols; }

private:
    std::vector<LedgerColumn>::iterator find(const char *column);
    std::vector<LedgerColumn> m_cols;
};
// The columns of the achievement ledger's layout (ledgerLayoutDef).
std::span<const LedgerColumn> ledgerLayoutColumns();
// A ledger list's column: labelled, protected and not written back; the
// tick sfdc a check box, dates 11 characters wide.
rt::DwColumn ledgerColumn(const QString &ledgerTable, const LedgerColumn &c);
// A ledger list over a ledger table (dcqkk or another export ledger): the
// columns in order, the tick changeable or not, the rows where (with its
// arguments), when given.
rt::DataWindowDef ledgerViewDef(const char *name, const QString &ledgerTable, std::span<const LedgerColumn> cols,
                                bool tickChangeable, const QString &where, const QStringList &arguments);
// "s1, s2, …": the columns' sources, as ledgerQuery takes them.
QString ledgerSources(std::span<const LedgerColumn> cols);

// d_dcnf: the ledger's years, ascending.  nullopt with why on failure.
std::optional<QStringList> ledgerYears(rt::Transaction &tr, QString *why = nullptr);
// d_dcpc_anf: the batches of a year, in text order ("1", "10", "2").
std::optional<QStringList> ledgerBatchesOfYear(rt::Transaction &tr, const QString &year, QString *why = nullptr);
// The same of another export ledger.
std::optional<QStringList> ledgerYears(rt::Transaction &tr, const QString &ledgerTable, QString *why);
std::optional<QStringList> ledgerBatchesOfYear(rt::Transaction &tr, const QString &ledgerTable, const QString &year,
                                               QString *why);
// The default batch among a year's batches: the greatest as a number, that
// is the longest text and among those the greatest ("10", not "9"); empty
// for a year without batches.
QString defaultBatch(const QStringList &batchesOfYear);
// The items of a list in text order, as the window's sorted lists keep them.
QStringList inTextOrder(QStringList items);

// Ticks of the ledger list.
void tickAllLedger(rt::DataStore &ledger);
void untickAllLedger(rt::DataStore &ledger);

// A ledger row as the re-export takes it.
struct LedgerRow {
    QString item4;
    QString dqdm;
    bool ticked = false;
};
std::vector<LedgerRow> ledgerRows(const rt::DataStore &ledger);

// "工作区已导出科技成果条数: " n.
QString countLineLedger(long rows);

} // namespace vemb
