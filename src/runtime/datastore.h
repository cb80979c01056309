#pragma once
// The DataStore: the rows of one DataWindow definition, bound to a
// transaction object, with what the original runtime's DataWindow offered
// of them.  The visual DataWindow control (runtime/ui/datawindow.h) is a
// DataStore too, so everything below works on both.
//
// Conventions, as in the original runtime:
//   - rows and columns count from 1; 0 means "none" or, for InsertRow and
//     RowsCopy, "append";
//   - a column is given by number or by name (names ignore case);
//   - functions return 1 (or a count) on success and -1 on failure, with
//     the reason in lastError() (and, for database failures, in the
//     transaction object's SQLErrText);
//   - null is distinct from "": GetItem gives an invalid QVariant and
//     GetItemString a null QString for null, an empty non-null QString
//     for "".
//
// Three buffers hold the rows: Primary (what is shown), Filter (rows the
// filter leaves out) and Delete (stored rows deleted since the last
// ResetUpdate, which Update deletes from the table).  Every row keeps its
// original values and a status:
//
//   Retrieve                   -> NotModified
//   InsertRow                  -> New           (no SQL until a value is set)
//   SetItem on New             -> NewModified   (INSERT)
//   SetItem on NotModified     -> DataModified  (UPDATE of the changed columns,
//                                                located by the ORIGINAL key values)
//   ImportString / RowsCopy    -> NewModified
//   DeleteRow of a stored row  -> Delete buffer (DELETE by the original key values)
//   DeleteRow of a new row     -> discarded     (no SQL)
//
// Update() writes all of that inside one transaction: it joins the
// caller's rt::TransactionScope when one is open, otherwise it opens its
// own.  It does NOT reset the statuses: call ResetUpdate() once the
// caller's transaction has committed.  A failed Update leaves every row and
// status as it was, so the user can correct and save again.  For the
// common case use rt::UpdateStores (below), which does all of that, or
// rt::UpdateStoresLocked (runtime/writelock.h) for the shared tables.  An
// UPDATE or DELETE by key must touch exactly one row: none (the row went
// meanwhile) or more than one (a table whose key columns do not single out
// a row) fails the Update and rolls it back.  Stored rows whose keys were swapped or shifted onto each other
// are written as delete-then-insert when the definition covers the whole
// row (DataWindowDef::wholeRow), and refused otherwise.
//
// Over SQLite the store reads and writes through the driver's own
// connection without a QVariant per value; other databases go through the
// Qt driver.  The results are the same either way.
//
// All calls belong to the GUI thread.

#include "formats/tabtext.h"
#include "runtime/dwdef.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <concepts>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace rt {

class Transaction;
class DataStore;

enum class RowStatus : quint8 { NotModified, DataModified, New, NewModified };
enum class Buffer { Primary, Filter, Delete };
enum class SaveAsType { Text };   // dBASE and spreadsheet forms join here

// A column by number (from 1) or by name (ignoring case).
class Col {
public:
    Col(int number) : m_number(number) {}
    Col(const QString &name) : m_name(name), m_byName(true) {}
    Col(const char *name) : m_name(QString::fromUtf8(name)), m_byName(true) {}
    Col(QStringView name) : m_name(name.toString()), m_byName(true) {}
    int number() const { return m_number; }
    const QString &name() const { return m_name; }
    bool byName() const { return m_byName; }

private:
    int m_number = 0;
    QString m_name;
    bool m_byName = false;
};

namespace detail {
struct StoreRow;
class Arena;
class Block;
class StoreWriter;
}

// One row as a predicate or a sort sees it.  Valid only during the call.
class RowRef {
public:
    RowRef(const DataStore &store, const detail::StoreRow &row) : m_store(store), m_row(row) {}
    QVariant GetItem(const Col &col) const;
    QString GetItemString(const Col &col) const;
    std::optional<double> GetItemNumber(const Col &col) const;
    QDate GetItemDate(const Col &col) const;
    bool IsNull(const Col &col) const;
    RowStatus GetItemStatus() const;
    quint64 RowId() const;
    const DataStore &store() const { return m_store; }

private:
    const DataStore &m_store;
    const detail::StoreRow &m_row;
};

using RowPredicate = std::function<bool(const RowRef &row)>;

// A typed sort key: text in GBK byte order, numbers by value, dates by
// date; nulls first when ascending, last when descending.
struct SortKey {
    Col column;
    bool ascending = true;
};

// Codes of ImportString / ImportFile (beside a positive row count).
enum ImportResult : long {
    ImportNoRows = -1,        // the file holds only line ends
    ImportEmptyFile = -2,     // a zero-byte file
    ImportInvalidArgument = -3,
    ImportInvalidInput = -4,  // a line that does not fit (see lastImportError)
    ImportCannotOpen = -5,
    ImportCancelled = -6,     // the progress callback said stop
};

// Told about every change of a store's rows, so that views can follow.
class DataStoreObserver {
public:
    virtual ~DataStoreObserver() = default;
    virtual void storeAboutToReset() {}
    virtual void storeReset() {}   // anything may have changed: rows, order, buffers
    virtual void rowsAboutToBeInserted(long first, long count) {}
    virtual void rowsInserted(long first, long count) {}
    virtual void rowsAboutToBeRemoved(long first, long count) {}
    virtual void rowsRemoved(long first, long count) {}
    virtual void itemChanged(long row, int column) {}   // column 0: the row's status
    virtual void selectionChanged() {}
};

class DataStore {
public:
    DataStore();
    explicit DataStore(const DataWindowDef &def);
    virtual ~DataStore();
    DataStore(const DataStore &) = delete;
    DataStore &operator=(const DataStore &) = delete;

    // ---- definition and connection ------------------------------------
    // Takes a definition (dropping all rows); 1, or -1 for an empty one.
    virtual int SetDataObject(const DataWindowDef &def);
    const DataWindowDef *definition() const { return m_def; }
    QString DataObject() const;
    virtual int SetTransObject(Transaction &tr);
    Transaction *transObject() const { return m_tr; }
    // Replaces the SELECT (same columns, same arguments).
    int SetSQLSelect(const QString &sql);
    QString GetSQLSelect() const { return m_select; }

    // ---- retrieval ------------------------------------------------------
    // Runs the SELECT with the arguments bound in order; the rows replace
    // the store's.  Returns the number of rows in the primary buffer, or -1
    // (with the store empty).  The filter and the sort, when set, apply.
    long Retrieve(const QVariantList &args = {});
    template <typename... A>
        requires(sizeof...(A) > 0 && (!std::same_as<std::remove_cvref_t<A>, QVariantList> && ...))
    long Retrieve(const A &...args) {
        return Retrieve(QVariantList{argument(args)...});
    }
    // Retrieve's events.  Start: 0 go on, 1 do not retrieve, 2 keep the rows
    // and append.  Row (each row as it arrives): 0 go on, 1 stop.  End: the
    // row count, or -1 after a failure (it runs then too).
    void setRetrieveStart(std::function<int()> f) { m_retrieveStart = std::move(f); }
    void setRetrieveRow(std::function<int(long row)> f) { m_retrieveRow = std::move(f); }
    void setRetrieveEnd(std::function<void(long rows)> f) { m_retrieveEnd = std::move(f); }

    // ---- progress -----------------------------------------------------------
    // Told now and then (every few thousand rows) how far a Retrieve, an
    // import (ImportString, ImportFile) or an Update has come: done of total,
    // in rows (for an import in bytes of the member; total 0 where it is not
    // known beforehand, as for Retrieve).  Returning false cancels the call:
    // it fails with "操作被取消。" and changes nothing (Retrieve keeps no
    // rows, an import adds none and returns ImportCancelled, Update rolls
    // back).
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    void setProgress(Progress f) { m_progress = std::move(f); }

    // ---- rows -------------------------------------------------------------
    long RowCount() const;
    long FilteredCount() const;
    long DeletedCount() const;
    // Rows of the primary and filter buffers that Update would write.
    long ModifiedCount() const;
    // Inserts an empty row before `before` (0 or past the end: appends);
    // returns its number, or -1.
    long InsertRow(long before);
    // Moves a stored row to the delete buffer (a new row is discarded).
    // 0 means the current row (of a control).  1 or -1.
    int DeleteRow(long row);
    // Drops every row of every buffer.
    int Reset();
    // Copies rows start..end of a buffer into target's buffer before row
    // `before` (0 appends), column by column number; the copies are
    // NewModified.  target may be this store.
    int RowsCopy(long start, long end, Buffer from, DataStore &target, long before, Buffer to);
    // Drops rows start..end of a buffer without deleting them from the table.
    int RowsDiscard(long start, long end, Buffer buffer);
    // Moves rows start..end of a buffer before row `before` (0 appends) of
    // target's buffer.  Within one store the rows keep their status and id
    // (Primary -> Delete deletes them at the next Update, Delete -> Primary
    // takes a deletion back); into another store they arrive NewModified,
    // as RowsCopy makes them, and leave this one.
    int RowsMove(long start, long end, Buffer from, DataStore &target, long before, Buffer to);
    // DeleteRow of rows start..end, or of the given rows (any order), in
    // one pass however many there are.  The number of rows deleted, or -1
    // (nothing deleted) when a row does not exist.
    long DeleteRows(long start, long end);
    long DeleteRows(std::vector<long> rows);
    // Sets every column of a primary row from the values, in column order
    // (fewer values leave the remaining columns as they are): one step,
    // converted and checked as SetItem does, all or nothing.  1 or -1.
    int SetRow(long row, const QVariantList &values);
    // Appends rows of values (as SetRow takes them) as new rows, all or
    // nothing; the number appended, or -1 with the row and column that do
    // not fit in lastError().
    long AppendRows(const std::vector<QVariantList> &rows);

    // ---- values -------------------------------------------------------------
    QVariant GetItem(long row, const Col &col, Buffer buffer = Buffer::Primary, bool original = false) const;
    QString GetItemString(long row, const Col &col, Buffer buffer = Buffer::Primary, bool original = false) const;
    std::optional<double> GetItemNumber(long row, const Col &col, Buffer buffer = Buffer::Primary,
                                        bool original = false) const;
    QDate GetItemDate(long row, const Col &col, Buffer buffer = Buffer::Primary, bool original = false) const;
    bool IsNull(long row, const Col &col, Buffer buffer = Buffer::Primary) const;
    // Sets a value from code: converted to the column's type and checked
    // against its width (GBK bytes); validation rules do not apply.  An
    // invalid QVariant sets null, and so does a null QString: what
    // GetItemString gives for null, so that a copy of a null stays null; ""
    // sets the empty text.  A number or date given as blank text is null.
    // 1, or -1 when the value does not fit (nothing changes; the reason in
    // lastError()).
    int SetItem(long row, const Col &col, const QVariant &value);
    // The value converted to the column's type as SetItem would store it;
    // nullopt with the reason when it does not fit.
    std::optional<QVariant> convertValue(int col, const QVariant &value, QString *reason) const;

    // Status of a row (col 0) or of an item (NotModified / DataModified).
    RowStatus GetItemStatus(long row, const Col &col, Buffer buffer = Buffer::Primary) const;
    // Changes a row's (col 0) or an item's status:
    //   row NotModified: DataModified -> NotModified, NewModified -> New;
    //   row DataModified: NotModified -> DataModified, New -> NewModified;
    //   row New: NotModified/DataModified -> New;  row NewModified: any -> NewModified;
    //   item DataModified / NotModified: marks or clears the item (and the row).
    int SetItemStatus(long row, const Col &col, Buffer buffer, RowStatus status);

    // ---- update -------------------------------------------------------------
    // Writes deletions, changes and new rows to the update table (see the
    // top of this file).  1, or -1 with the database's text in lastError().
    int Update();
    // Each statement of Update before it runs, with its values: 0 run it,
    // 1 stop (Update fails and rolls back), 2 skip it.
    void setSqlPreview(std::function<int(const QString &sql, const QVariantList &args)> f) {
        m_sqlPreview = std::move(f);
    }
    // After the caller's commit: every row NotModified with its current
    // values as the original ones, the delete buffer emptied.
    int ResetUpdate();

    // ---- find, filter, sort ----------------------------------------------
    // The first primary row from start to end (backwards when start > end)
    // that the predicate accepts; 0 when none, -1 for bad arguments.
    long Find(const RowPredicate &pred, long start, long end) const;
    // nullptr clears the filter.  Filter() moves the rows the predicate
    // refuses to the filter buffer and brings back those it accepts (at
    // the end).
    int SetFilter(RowPredicate pred);
    int Filter();
    // Stable sort of the primary buffer by the keys, first key first.
    int SetSort(std::vector<SortKey> keys);
    int Sort();

    // ---- lookups by key ---------------------------------------------------
    // The first primary row whose columns hold these values (converted as
    // SetItem converts them; an invalid QVariant matches null); 0 when
    // none, -1 for bad arguments.  An index over those columns is made at
    // the first lookup and kept current as rows change, so a lookup costs
    // the same however many rows the store holds.
    long FindByKey(const std::vector<Col> &cols, const QVariantList &values) const;
    // How many primary rows hold these values (the duplicates of a key).
    long CountByKey(const std::vector<Col> &cols, const QVariantList &values) const;

    // ---- the tab-separated table file ------------------------------------
    // Appends the rows of a member to the primary buffer, filling columns
    // first .. first+count-1 (count 0: all from first on); every line must
    // have exactly that many fields.  The whole member is checked first: on
    // any error nothing is added.  Returns the number of rows added or an
    // ImportResult; lastImportError() tells the member, line and column.
    long ImportString(QByteArrayView bytes, const QString &member = QString(), int first = 1, int count = 0);
    long ImportFile(const QString &path, int first = 1, int count = 0);
    const TabTextError &lastImportError() const { return m_importError; }
    // The primary rows as a tab-separated table file (all columns; with a
    // heading line of column names when heading is set).  1, or -1 when a
    // value cannot be written (lastError() names row and column).
    int SaveAsText(QByteArray *out, bool heading = false) const;
    // Writes the file, replacing an existing one only once the new one is
    // complete.  1 or -1.
    int SaveAs(const QString &path, SaveAsType type = SaveAsType::Text, bool heading = false) const;

    // ---- describing -----------------------------------------------------------
    int ColumnCount() const { return static_cast<int>(m_columnCount); }
    int ColumnNumber(const Col &col) const;   // 0 when missing
    QString ColumnName(int col) const;
    // The original's Describe for what windows ask: "datawindow.column.count",
    // "datawindow.table.updatetable", "datawindow.table.select",
    // "#3.name", "unit_code.id", ".coltype", ".tag", ".key", ".update",
    // ".width", ".label"; several requests separated by blanks give answers
    // separated by newlines; "!" for what is not known.
    QString Describe(const QString &request) const;

    // ---- what a cell shows --------------------------------------------------
    // The code list of a drop-down column, a store of its own: retrieved
    // on first use when it takes no arguments and the store has a
    // connection; a window may retrieve it again (with arguments).  nullptr
    // for a column without one.
    DataStore *GetChild(const Col &col);
    // The name the code list of a column gives a code (the first row with
    // the code wins); the code itself when the list has none.
    QString CodeName(const Col &col, const QString &code) const;
    // The text a cell shows, on a screen, in an export or on paper alike:
    // the code list's name of a drop-down column, the display format of
    // others, "" for null.
    QString displayText(long row, int col) const;

    // ---- identity and selection ---------------------------------------------
    // A row's id stays the same across sorts, filters and buffer moves.
    // GetRowFromRowId costs the same however many rows the store holds (an
    // index of the positions, brought up to date after rows moved).
    quint64 GetRowIdFromRow(long row, Buffer buffer = Buffer::Primary) const;   // 0 when none
    long GetRowFromRowId(quint64 id, Buffer buffer = Buffer::Primary) const;   // 0 when none
    // row 0: every row.
    int SelectRow(long row, bool select);
    bool IsSelected(long row) const;
    long GetSelectedRow(long after) const;   // 0 when none

    // The current row: 0 for a store; the control overrides it.
    virtual long GetRow() const { return 0; }

    QString lastError() const { return m_error; }

    void addObserver(DataStoreObserver *o);
    void removeObserver(DataStoreObserver *o);

protected:
    // A code list of a column was retrieved again or changed.
    virtual void codeListChanged(int col) {}
    const std::vector<detail::StoreRow> &rows(Buffer b) const;
    void setError(const QString &text) const { m_error = text; }
    // The column (from 1) a Col names, or 0 (with lastError set).
    int resolve(const Col &col) const;

private:
    friend class RowRef;
    template <typename T>
    static QVariant argument(const T &v) {
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
            return QVariant(static_cast<qlonglong>(v));
        else
            return QVariant(v);
    }
    std::vector<detail::StoreRow> &rowsRef(Buffer b);
    const detail::StoreRow *rowAt(long row, Buffer b) const;
    detail::StoreRow *rowAt(long row, Buffer b);
    QVariant cellValue(const detail::StoreRow &r, int col, bool original) const;
    QString cellString(const detail::StoreRow &r, int col, bool original) const;
    std::optional<double> cellNumber(const detail::StoreRow &r, int col, bool original) const;
    QDate cellDate(const detail::StoreRow &r, int col, bool original) const;
    bool cellNull(const detail::StoreRow &r, int col) const;
    detail::StoreRow newRow(RowStatus status);
    // Takes rows start..end (cut to the buffer's end) out of a buffer, telling
    // the observers; with keep, the rows are returned for inserting elsewhere.
    std::optional<std::vector<detail::StoreRow>> takeRows(long start, long end, Buffer buffer, bool keep,
                                                          const QString &missing);
    void applyFilterAndSortQuietly();
    // The primary rows as tab-separated text into buf; drain, when given,
    // takes what has gathered (and empties buf) every megabyte or so.
    int writeText(QByteArray &buf, const std::function<bool(QByteArray &)> &drain, bool heading) const;
    void notifyReset(bool about);
    // The import behind ImportString and ImportFile; consumed, when given,
    // learns how many bytes of the member lie behind the reader.
    long importBytes(QByteArrayView bytes, const QString &member, int first, int count,
                     const std::function<void(qsizetype consumed)> &consumed);
    // Writes the new rows of an Update (after its deletions and changes)
    // inside its transaction, one INSERT each through insertOne, which runs
    // the checks of the row path and sets the error.  The one place where
    // new rows go to the database.  False stops the Update (rolled back).
    // A write path that takes them in one go does so instead (on
    // PostgreSQL one COPY, runtime/pgbulk.cpp), with the same errors; done
    // and total are the progress so far.
    bool writeNewRows(detail::StoreWriter &writer, const std::vector<const detail::StoreRow *> &rows,
                      const std::function<bool(const detail::StoreRow &row)> &insertOne, qint64 done, qint64 total);
    // The progress callback's answer (true: go on); false sets the error.
    bool progress(qint64 done, qint64 total);
    // Drops the rows of every buffer and the arena that held their blocks.
    void clearRows();
    // Rows of a buffer from position `from` (0-based) on may have moved:
    // the row-id index is brought up to date at its next use.  For the
    // primary buffer with `members` set, rows came or went, so the key
    // indexes are made again at their next use.
    void rowsMoved(Buffer b, size_t from, bool members = true);
    // The key index over these columns, up to date; nullptr for bad columns.
    struct KeyIndex;
    KeyIndex *keyIndex(const std::vector<Col> &cols) const;
    // Keeps the clean key indexes current when a primary row's cells change
    // (before: its old block; null for a row that is new to the buffer) or
    // the row leaves the buffer (after: null).
    void keysChanging(const detail::StoreRow &r, const detail::Block *before, const detail::Block *after);
    detail::Arena *arena();

    const DataWindowDef *m_def = nullptr;
    Transaction *m_tr = nullptr;
    QString m_select;
    size_t m_columnCount = 0;
    QHash<QString, int> m_byName;   // lower-case name -> number
    std::unique_ptr<detail::Arena> m_arena;   // before the rows: it outlives them
    std::vector<detail::StoreRow> m_primary;
    std::vector<detail::StoreRow> m_filter;
    std::vector<detail::StoreRow> m_delete;
    quint64 m_nextId = 1;
    RowPredicate m_filterPred;
    std::vector<SortKey> m_sortKeys;
    std::function<int()> m_retrieveStart;
    std::function<int(long)> m_retrieveRow;
    std::function<void(long)> m_retrieveEnd;
    std::function<int(const QString &, const QVariantList &)> m_sqlPreview;
    Progress m_progress;
    std::vector<DataStoreObserver *> m_observers;
    struct IdIndex {
        std::unordered_map<quint64, size_t> pos;
        size_t valid = 0;   // positions below this are current
    };
    mutable IdIndex m_ids[3];
    mutable std::vector<std::unique_ptr<KeyIndex>> m_keys;
    class CodeListFollower;
    std::map<int, std::unique_ptr<DataStore>> m_children;   // the code lists, by column
    std::vector<std::unique_ptr<DataStoreObserver>> m_childFollowers;
    mutable std::map<int, QHash<QString, QString>> m_codeNames;   // code -> name, by column
    mutable QString m_error;
    TabTextError m_importError;
};

// Updates the stores in one transaction on their transaction object (they
// must share one), commits, and resets their statuses.  On failure
// everything is rolled back, no status changes, and the database's text is
// in tr.SQLErrText.  True on success.  Inside a caller's open transaction
// the stores are written in it and their statuses reset only once the
// caller's commit has gone through (Transaction::afterCommit); a rollback
// leaves them as they were, for another try.  The stores must outlive that
// commit.
bool UpdateStores(std::initializer_list<DataStore *> stores);

} // namespace rt
