#pragma once
// The DataWindow control: a DataStore that shows its rows.  A definition
// with the Grid or Tabular presentation shows a list (a QTableView over
// DataWindowModel); a Freeform definition shows the current row as a form
// of labels and fields.  Everything a DataStore offers works on the control
// (dw_1.Retrieve(), dw_1.GetItemString(...), dw_1.Update() ...).
//
// What the user types goes through the column's edit style and rules:
//   - edit: a single-line field; the display format applies while the field
//     is not being edited;
//   - drop-down: the names of the code list; the code is stored; a stored
//     code missing from the list shows as itself;
//   - check box: stores the on or off value;
//   - protected columns are shown and cannot be changed.
// A typed value is checked when the user leaves the field (or presses
// Enter, or a window calls AcceptText): against the validation rule (its
// message through rt::MessageBox), the type and the width in GBK bytes.  A
// refused value is not stored and the cursor stays in the field with the
// text as typed.  Values set by code (SetItem) pass no rule.
// A field the user empties stores "" in a text column and null in a number
// or date column (as the original runtime does); a null value left empty
// stays null.  The control always passes the typed text as a non-null
// string, so this rule does not depend on what the widget hands over.
//
// Signals follow the original events: itemChanged after a typed value was
// stored, itemError when one was refused, rowFocusChanged when the current
// row changes, itemFocusChanged when another row or column takes the focus,
// clicked / doubleClicked (row 0 and column 0 for a click on no row).

#include "runtime/datastore.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QTableView;

namespace rt {

class DataWindow;

// The rows of a DataWindow as a Qt model: one row per primary row, one
// column per definition column (the view hides the invisible ones).
// DisplayRole is the shown text, EditRole the stored value as text,
// ForegroundRole the colour rule, CheckStateRole the check box columns.
class DataWindowModel : public QAbstractTableModel, public DataStoreObserver {
    Q_OBJECT
public:
    explicit DataWindowModel(DataWindow &dw);
    ~DataWindowModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The user's input: checked and stored through the control.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void refreshAll();
    void refreshHeader();

    void storeAboutToReset() override;
    void storeReset() override;
    void rowsAboutToBeInserted(long first, long count) override;
    void rowsInserted(long first, long count) override;
    void rowsAboutToBeRemoved(long first, long count) override;
    void rowsRemoved(long first, long count) override;
    void itemChanged(long row, int column) override;
    void selectionChanged() override;

private:
    DataWindow &m_dw;
    int m_resetDepth = 0;
};

class DataWindow : public QWidget, public DataStore {
    Q_OBJECT
public:
    explicit DataWindow(QWidget *parent = nullptr);
    ~DataWindow() override;

    // Takes the definition and builds the list or the form for it.
    int SetDataObject(const DataWindowDef &def) override;
    int SetTransObject(Transaction &tr) override;

    // ---- the current row and column --------------------------------------
    long GetRow() const override;
    // Makes a row current (1 .. RowCount); -1 when there is no such row.
    int SetRow(long row);
    // SetRow and scrolls the row into view.
    int ScrollToRow(long row);
    int GetColumn() const;   // 0 when none
    QString GetColumnName() const;
    // Puts the cursor into a column of the current row; -1 for a column that
    // is not shown or cannot be edited.
    int SetColumn(const Col &col);
    // Marks the current row with a hand in the list's row header.
    void SetRowFocusIndicator(bool hand);

    // Checks and stores what is still being typed; 1, or -1 when the value
    // was refused (the message has been shown, the cursor stays there).
    int AcceptText();
    // The text being typed into the current field ("" when none).
    QString GetText() const;
    // The field the user types into: the list's open cell editor, or the
    // form's field of the current column; nullptr when there is none.
    QWidget *editor() const;

    // Checks typed text for a cell: the rule (with its message), then the
    // type and the width.  When showMessage is set a refusal is told
    // through rt::MessageBox.
    bool checkInput(long row, int col, const QString &text, bool showMessage);
    // Checks and stores typed text; emits itemChanged or itemError.  A text
    // equal to the stored value changes nothing.
    bool acceptInput(long row, int col, const QString &text);

    // The views, for windows that lay them out and for tests.
    QTableView *grid() const { return m_grid; }
    QWidget *form() const { return m_form; }
    DataWindowModel *model() const { return m_model.get(); }
    // The form's field of a column; nullptr in a list or for a hidden column.
    QWidget *fieldOf(const Col &col) const;
    QLabel *labelOf(const Col &col) const;

protected:
    void codeListChanged(int col) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void itemChanged(long row, int column, const QString &data);
    void itemError(long row, int column, const QString &data);
    void rowFocusChanged(long currentRow);
    void itemFocusChanged(long row, int column);
    void clicked(long row, int column);
    void doubleClicked(long row, int column);

private:
    friend class DataWindowModel;
    friend class DataWindowDelegate;
    class Follower;
    struct Field;

    void buildView();
    void clearView();
    void refreshForm();
    void refreshField(Field &f);
    void followCurrent();   // after the rows changed
    void setCurrentId(quint64 id, bool emitSignal);
    void formFieldEdited(Field &f);
    void retrieveChildren();
    void syncOpenEditor(long row, int col);
    bool showsHand() const { return m_hand; }

    std::unique_ptr<DataWindowModel> m_model;
    std::unique_ptr<Follower> m_follower;
    QTableView *m_grid = nullptr;
    QWidget *m_form = nullptr;
    QGridLayout *m_formLayout = nullptr;
    std::vector<std::unique_ptr<Field>> m_fields;
    quint64 m_currentId = 0;
    int m_currentColumn = 0;
    bool m_hand = false;
    bool m_refusing = false;   // a refusal message is showing
};

} // namespace rt
