#pragma once
// A DataWindow definition as data: the SELECT that fills it, its retrieval
// arguments, the table and key columns that Update writes, and its columns
// with their types, widths, edit styles and rules.
//
// The system's own definitions live in src/datawindows/ (dw::definition);
// the runtime only reads them.  A definition is immutable once registered
// and outlives every store that uses it.

#include "formats/coltype.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace rt {

class DataStore;
struct DataWindowDef;

enum class EditStyle {
    Edit,      // a single-line edit (with the column's display format when not editing)
    DropDown,  // a drop-down list from a code list: stores the data column, shows the display column
    CheckBox,  // a check box with an on and an off value
};

// The code list of a drop-down column.  `child` is resolved by the registry
// that owns the definitions; the control retrieves it without arguments the
// first time it needs it (GetChild gives it to windows that must retrieve it
// with arguments themselves).
struct DropDownStyle {
    QString childName;
    QString dataColumn;
    QString displayColumn;
    const DataWindowDef *child = nullptr;
};

struct CheckBoxStyle {
    QString text;       // caption beside the box
    QString on = QStringLiteral("1");
    QString off = QStringLiteral("0");
};

// A validation rule for values typed into the control: test() gets the text
// as typed; a false answer refuses the value with `message`.  Values set by
// code (SetItem) pass no rule.
struct ValidationRule {
    ValidationRule() = default;
    ValidationRule(std::function<bool(const QString &text)> t, QString m,
                   std::function<QString(const QString &text)> mf = {})
        : test(std::move(t)), message(std::move(m)), messageFor(std::move(mf)) {}

    std::function<bool(const QString &text)> test;
    QString message;
    // When set, the message for the refused text (a rule with several
    // reasons); otherwise `message`.
    std::function<QString(const QString &text)> messageFor;
    explicit operator bool() const { return static_cast<bool>(test); }
    QString messageOf(const QString &text) const {
        if (messageFor) {
            const QString m = messageFor(text);
            if (!m.isEmpty())
                return m;
        }
        return message;
    }
};

// A colour rule: the text colour (0xRRGGBB) of a column in a row, or nullopt
// for the default colour.
using ColorRule = std::function<std::optional<unsigned>(const DataStore &store, long row)>;
// A visibility rule for a column's label in a one-record form.
using VisibleRule = std::function<bool(const DataStore &store, long row)>;

struct DwColumn {
    QString name;                 // as the SELECT returns it; compared ignoring case
    ColType type = ColType::Char;
    int width = 0;                // char(n): n; numeric(p,s): p; 0 for no limit
    int scale = 0;                // s of numeric(p,s)
    QString label;                // heading in a grid, label in a form
    QString tag;
    bool updatable = true;        // written by Update (when the definition has an update table)
    bool protect = false;         // shown but not editable
    bool visible = true;
    EditStyle edit = EditStyle::Edit;
    QString displayFormat;        // "@@@", "0.00", "yyyy-mm-dd", ...; empty for none
    int displayChars = 0;         // width in the grid, in characters; 0 = from the width
    DropDownStyle dropDown;
    CheckBoxStyle checkBox;
    ValidationRule validation;
    ColorRule color;
    VisibleRule labelVisible;

    bool isText() const { return type == ColType::Char || type == ColType::LongVarchar; }
    bool isNumber() const { return type == ColType::Integer || type == ColType::Numeric; }
    // "char(3)", "long varchar", "long", "decimal(2)", "date".
    QString colTypeText() const;
};

enum class Presentation {
    Grid,      // rows and columns with headings
    Tabular,   // a list without grid lines
    Freeform,  // one record, labels beside the fields
};

struct DataWindowDef {
    QString name;
    QString title;                    // heading of the layout, when it has one
    QString select;                   // "?" for the retrieval arguments, in order
    QStringList arguments;            // names of the retrieval arguments
    QString updateTable;              // empty: the definition is not updatable
    QStringList keyColumns;           // the columns Update locates rows by
    // The updatable columns are all columns of the update table, so a row
    // may be written as delete-then-insert (needed when keys are swapped).
    // Then every column must be updatable: a column left out of the insert
    // would be lost (fault() refuses such a definition).
    bool wholeRow = false;
    Presentation presentation = Presentation::Grid;
    std::vector<DwColumn> columns;

    // Column number (from 1) of a name, ignoring case; 0 when missing.
    int columnNumber(QStringView col) const;
    const DwColumn *column(QStringView col) const;
    QStringList columnNames() const;
    bool isKey(int col) const;
    // Why the definition cannot be used, in the system's words; empty when
    // it is sound.  A store refuses such a definition (SetDataObject), and
    // the registry of the system's definitions checks each one it builds.
    QString fault() const;
};

} // namespace rt
