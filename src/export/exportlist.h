#pragma once
// The list of unexported achievements on the export window's first page:
// its layouts, the classified count, the ticks and the sort items.
//
// The list carries what it shows and sorts by (no long texts): the export
// run reads every record afresh by its key.  The tick is the list's
// item_sjdc ("1" ticked, "0" not); it lives in the list only, the run
// writes the stored flag.

#include "export/exportrun.h"
#include "runtime/datastore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>

namespace vemb {

// ---- the lists of unexported records, by table ---------------------------
// The achievement export's and the award export's first pages list the
// same way: the tick, then the table's columns with their headings.

// A list column and its heading.
struct ListHeading {
    const char *column;
    const char *heading;
};

// A list of a table's unexported records (item_sjdc '0'): the tick
// (item_sjdc), then the columns, shown protected and not written back.
struct UnexportedList {
    QString name;
    QString table;
    std::span<const ListHeading> columns;
    bool byYear = false;          // only the registration year v_year
    bool tickUpdatable = true;    // the tick's updatable flag
    // Changes a column after its heading is set (labels, colours).
    std::function<void(rt::DwColumn &)> adjust;
};
rt::DataWindowDef unexportedListDef(const UnexportedList &list);

// The columns of a table offered for sorting, each with its heading as tag
// and label.
rt::DataWindowDef sortSourceOf(const QString &name, const QString &table, std::span<const ListHeading> columns);

// A table's list definitions, built once: its unexported list, the same of
// one registration year, and its sort source.
struct ExportListDefs {
    rt::DataWindowDef all;
    rt::DataWindowDef byYear;
    rt::DataWindowDef sort;
};

// The registration years (the first four characters of item_4) of a table's
// unexported records, trimmed, empty ones left out, in the order read.
// nullopt with why (when given) when the read fails.
std::optional<QStringList> unexportedYears(rt::Transaction &tr, const QString &table, QString *why = nullptr);

// ---- the achievement export's list --------------------------------------

// d_o_vemb: every unexported achievement.  d_o_vemb_year: those whose
// registration year (the first four characters of item_4) is the argument
// v_year.  Both show the achievement name in red when it is classified.
const rt::DataWindowDef &exportListDef();
const rt::DataWindowDef &exportYearListDef();
// d_vemb_sort: the 39 columns offered for sorting, with their tags.
const rt::DataWindowDef &sortSourceDef();

// The years offered by "按年份": the registration years of the unexported
// achievements.  nullopt when the read fails.
std::optional<QStringList> exportYears(rt::Transaction &tr);

// The classified unexported achievements; onRow gets the running count
// after each row read.  nullopt with why on failure.
std::optional<long> classifiedCount(rt::Transaction &tr, const std::function<void(long)> &onRow = {},
                                    QString *why = nullptr);

// Ticks.
void tickAll(rt::DataStore &list);
void untickAll(rt::DataStore &list);
void untickClassified(rt::DataStore &list);
// The rows in the list's order, as the export run takes them.
std::vector<ExportListRow> exportListRows(const rt::DataStore &list);
// Whether a ticked row is classified ("Y") or none is ("N").
QString tickedClassified(const std::vector<ExportListRow> &rows);

// The count line after a fill: "工作区未导出成果数：" n, and after "全部"
// "      其中涉密成果条数: " m.
QString countLineAfterFill(long rows, std::optional<long> classified);
// After an export: "工作区未导出科技成果条数: " n.
QString countLineAfterExport(long rows);

// A sort item: the tag, 40 blanks, "/" and the column name.
QString sortItem(const QString &tag, const QString &column);
// The column of an item: what follows its first "/", or the whole text.
QString sortColumnOf(const QString &item);
// The items of the sort source, in the order the drop-down shows them (by
// their text, GBK byte order).
QStringList sortItems(const rt::DataStore &sortSource);
// Sorts the list by the item's column; direction "d" descending, anything
// else ascending.  False, the list unchanged, for a column it does not have.
bool sortList(rt::DataStore &list, const QString &item, const QString &direction);

} // namespace vemb
