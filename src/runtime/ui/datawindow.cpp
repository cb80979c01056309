/*
 * Shows the rows of a DataStore as a grid, or one row as a form, and takes typed input back into
 * it. The definition's presentation decides: Freeform builds a widget per visible column, anything
 * else a table view over DataWindowModel. The model and the Follower both observe the store; one
 * passes changes to the view, the other keeps the current row and the form in step. Typed text
 * from both views goes through acceptInput, which checks, stores and signals. The current row is
 * held as a row id, while store rows and columns count from 1 and Qt indexes from 0.
 */
#include "runtime/ui/datawindow.h"

#include "runtime/displayformat.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/childsignals.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace rt {
namespace {

const QString kRefusalTitle = QStringLiteral("提示信息");

// Takes a colour as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
QColor colorOf(unsigned rgb) { return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// A form field that shows the display format while it is not being edited
// and hands what was typed to the control when the user leaves it.
class FieldEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onEnter;   // focus came in: show the stored value
    std::function<void()> onLeave;   // focus went to another field

protected:
    void focusInEvent(QFocusEvent *e) override {
        if (onEnter)
            onEnter();
        QLineEdit::focusInEvent(e);
    }
    void focusOutEvent(QFocusEvent *e) override {
        QLineEdit::focusOutEvent(e);
        // A message box or a menu taking the focus is not leaving the field.
        if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason && onLeave)
            onLeave();
    }
};

} // namespace

// ---- following the rows --------------------------------------------------------

class DataWindow::Follower : public DataStoreObserver {
public:
    explicit Follower(DataWindow &dw) : m_dw(dw) {}
    void storeReset() override { m_dw.followCurrent(); }
    void rowsInserted(long, long) override { m_dw.followCurrent(); }
    void rowsRemoved(long first, long) override {
        // A row id that no longer resolves means that the current row was among those removed. Of
        // five rows with row 3 current, removing it gives min(3, 4) = 3, the former row 4;
        // removing row 5 as the current one gives min(5, 4) = 4; removing the only row gives 0,
        // and with it no current row.
        if (m_dw.GetRowFromRowId(m_dw.m_currentId) == 0) {
            // The current row went: the row now at its place, or the last.
            const long row = std::min(first, m_dw.RowCount());
            m_dw.setCurrentId(row > 0 ? m_dw.GetRowIdFromRow(row) : 0, true);
        }
        // Also needed when the current row stayed: rows removed above it change its number, and
        // the view and the form are synced again without a signal.
        m_dw.followCurrent();
    }
    void itemChanged(long row, int col) override {
        if (row == m_dw.GetRow())
            m_dw.refreshForm();
        m_dw.syncOpenEditor(row, col);
    }

private:
    DataWindow &m_dw;
};

// One column of the form. One of edit, combo and check is set, and widget points to the same
// object; label stays null for a check box or an empty caption. The widgets belong to m_form, not
// to the Field.
struct DataWindow::Field {
    int col = 0;
    QLabel *label = nullptr;
    QWidget *widget = nullptr;
    FieldEdit *edit = nullptr;
    QComboBox *combo = nullptr;
    QCheckBox *check = nullptr;
    bool editing = false;   // the edit holds text the user is typing
};

// ---- the model ------------------------------------------------------------------

DataWindowModel::DataWindowModel(DataWindow &dw) : m_dw(dw) { m_dw.addObserver(this); }

// Runs while the DataStore part of the control still exists, because members are destroyed before
// base classes.
DataWindowModel::~DataWindowModel() { m_dw.removeObserver(this); }

int DataWindowModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_dw.RowCount());
}

int DataWindowModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_dw.ColumnCount();
}

QVariant DataWindowModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !m_dw.definition())
        return QVariant();
    const long row = index.row() + 1;
    const int col = index.column() + 1;
    const DwColumn &c = m_dw.definition()->columns[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return c.edit == EditStyle::CheckBox ? QVariant() : QVariant(m_dw.displayText(row, col));
    case Qt::EditRole:
        return m_dw.GetItemString(row, col);
    case Qt::CheckStateRole:
        if (c.edit != EditStyle::CheckBox)
            return QVariant();
        return m_dw.GetItemString(row, col) == c.checkBox.on ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole:
        if (m_dw.IsSelected(row))
            return m_dw.palette().color(QPalette::HighlightedText);
        if (c.color)
            if (std::optional<unsigned> rgb = c.color(m_dw, row))
                return colorOf(*rgb);
        return QVariant();
    case Qt::BackgroundRole:
        if (m_dw.IsSelected(row))
            return m_dw.palette().color(QPalette::Highlight);
        return QVariant();
    case Qt::TextAlignmentRole:
        if (c.isNumber())
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant DataWindowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !m_dw.definition())
        return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_dw.ColumnCount())
            return QVariant();
        return m_dw.definition()->columns[static_cast<size_t>(section)].label;
    }
    // The hand stands in the header of the current row only; the others get empty text rather than
    // Qt's row numbers.
    if (m_dw.showsHand() && section + 1 == m_dw.GetRow())
        return QStringLiteral("☞");
    return QString();
}

Qt::ItemFlags DataWindowModel::flags(const QModelIndex &index) const {
    if (!index.isValid() || !m_dw.definition())
        return Qt::NoItemFlags;
    const DwColumn &c = m_dw.definition()->columns[static_cast<size_t>(index.column())];
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (c.protect)
        return f;
    if (c.edit == EditStyle::CheckBox)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

// Check box clicks arrive here from the view. Text from the grid's editors does not: the delegate
// calls acceptInput itself, to hold on to a refused text. No dataChanged is emitted here;
// itemChanged does that when the store reports the change.
bool DataWindowModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || !m_dw.definition())
        return false;
    const long row = index.row() + 1;
    const int col = index.column() + 1;
    const DwColumn &c = m_dw.definition()->columns[static_cast<size_t>(index.column())];
    if (role == Qt::CheckStateRole && c.edit == EditStyle::CheckBox) {
        const bool on = value.toInt() == Qt::Checked;
        return m_dw.acceptInput(row, col, on ? c.checkBox.on : c.checkBox.off);
    }
    if (role == Qt::EditRole)
        return m_dw.acceptInput(row, col, value.toString());
    return false;
}

void DataWindowModel::refreshAll() {
    if (m_resetDepth > 0 || rowCount() == 0 || columnCount() == 0)
        return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void DataWindowModel::refreshHeader() {
    if (m_resetDepth > 0 || rowCount() == 0)
        return;
    emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

// Resets may nest: only the outermost pair reaches Qt, which allows no second beginResetModel
// before endResetModel. Two announcements followed by two storeReset calls count 1, 2, 1, 0 and
// reset the views once.
void DataWindowModel::storeAboutToReset() {
    if (m_resetDepth++ == 0)
        beginResetModel();
}
void DataWindowModel::storeReset() {
    if (m_resetDepth > 0 && --m_resetDepth == 0)
        endResetModel();
}
void DataWindowModel::rowsAboutToBeInserted(long first, long count) {
    // Qt wants the first and last index from 0, both included: two rows inserted at row 3 become 2
    // and 3 + 2 - 2 = 3. Removal below counts the same way. Each begin must be followed by its end
    // call once the store has changed.
    beginInsertRows(QModelIndex(), static_cast<int>(first - 1), static_cast<int>(first + count - 2));
}
void DataWindowModel::rowsInserted(long, long) { endInsertRows(); }
void DataWindowModel::rowsAboutToBeRemoved(long first, long count) {
    beginRemoveRows(QModelIndex(), static_cast<int>(first - 1), static_cast<int>(first + count - 2));
}
void DataWindowModel::rowsRemoved(long, long) { endRemoveRows(); }
void DataWindowModel::itemChanged(long row, int column) {
    if (m_resetDepth > 0)
        return;
    // A rule may read any column of the row: refresh the whole row.
    (void)column;
    emit dataChanged(index(static_cast<int>(row - 1), 0), index(static_cast<int>(row - 1), columnCount() - 1));
}
void DataWindowModel::selectionChanged() { refreshAll(); }

// ---- the grid's editors ------------------------------------------------------------

class DataWindowDelegate : public QStyledItemDelegate {
public:
    DataWindowDelegate(DataWindow &dw, QObject *parent) : QStyledItemDelegate(parent), m_dw(dw) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        const DwColumn &c = column(index);
        QWidget *w = nullptr;
        if (c.edit == EditStyle::DropDown) {
            auto *combo = new QComboBox(parent);
            fillCombo(*combo, index.column() + 1, m_dw.GetItemString(index.row() + 1, index.column() + 1));
            w = combo;
        } else {
            w = QStyledItemDelegate::createEditor(parent, option, index);
        }
        w->setObjectName(c.name);
        // Remembered for AcceptText, GetText and syncOpenEditor, which need the open editor from
        // outside the view. The members are mutable because Qt declares these delegate methods
        // const.
        m_open = w;
        m_openIndex = index;
        return w;
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override {
        // The base class deletes the editor later, from the event loop, so the QPointer alone
        // would go on naming an editor that is closed. The comparison keeps a newer editor from
        // being forgotten when an older one is destroyed.
        if (m_open == editor)
            m_open = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            const int i = combo->findData(m_dw.GetItemString(index.row() + 1, index.column() + 1));
            combo->setCurrentIndex(i);
            return;
        }
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            // Reopened after a refusal: the typed text comes back once, instead of the stored
            // value. The reset makes the next opening of the cell start from the store again.
            if (m_restore && m_restore->first == index) {
                edit->setText(m_restore->second);
                m_restore.reset();
                return;
            }
            edit->setText(m_dw.GetItemString(index.row() + 1, index.column() + 1));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override {
        // The message box of a refusal takes the focus from the editor, which can make Qt commit
        // it again; without this check the same text would be refused a second time, with a second
        // message.
        if (m_dw.m_refusing)
            return;
        const QString text = editorText(editor);
        if (m_dw.acceptInput(index.row() + 1, index.column() + 1, text))
            return;
        // Refused: back into the cell with the text as typed.
        const QPersistentModelIndex at(index);
        m_restore.emplace(at, text);
        // After Enter, Tab or a loss of focus the view closes the editor once this commit returns,
        // so the cell is reopened from the event loop. The persistent index follows the row if
        // others are inserted or removed meanwhile and turns invalid if the row itself goes; with
        // the view as context the timer does nothing after the view is deleted.
        QTableView *view = m_dw.grid();
        QTimer::singleShot(0, view, [view, at] {
            if (!at.isValid())
                return;
            view->setCurrentIndex(at);
            view->edit(at);
        });
    }

    QString editorText(QWidget *editor) const {
        // For a drop-down the text is the stored code behind the entry, not what the list
        // displays; no choice gives empty text.
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            return combo->currentIndex() < 0 ? QString() : combo->currentData().toString();
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            return edit->text();
        return QString();
    }

    void fillCombo(QComboBox &combo, int col, const QString &stored) const {
        // Each entry displays one column of the code list and carries another as its data. A
        // stored code that the list lacks, or any code when there is no list, is added as its own
        // entry; otherwise setEditorData would find nothing and committing the editor would put
        // empty text in its place.
        DataStore *child = m_dw.GetChild(col);
        const DwColumn &c = m_dw.definition()->columns[static_cast<size_t>(col) - 1];
        if (child) {
            for (long r = 1; r <= child->RowCount(); ++r)
                combo.addItem(child->GetItemString(r, c.dropDown.displayColumn),
                              child->GetItemString(r, c.dropDown.dataColumn));
        }
        if (!stored.isEmpty() && combo.findData(stored) < 0)
            combo.addItem(stored, stored);
    }

    QWidget *openEditor() const { return m_open; }
    QModelIndex openIndex() const { return m_openIndex; }
    void close(QWidget *editor) { emit closeEditor(editor, QAbstractItemDelegate::NoHint); }

private:
    const DwColumn &column(const QModelIndex &index) const {
        return m_dw.definition()->columns[static_cast<size_t>(index.column())];
    }
    DataWindow &m_dw;
    mutable QPointer<QWidget> m_open;
    mutable QPersistentModelIndex m_openIndex;
    mutable std::optional<std::pair<QPersistentModelIndex, QString>> m_restore;
};

// ---- the control -------------------------------------------------------------------

DataWindow::DataWindow(QWidget *parent) : QWidget(parent) {
    m_model = std::make_unique<DataWindowModel>(*this);
    m_follower = std::make_unique<Follower>(*this);
    addObserver(m_follower.get());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

DataWindow::~DataWindow() {
    releaseChildSignals(this);
    // The views go while the model and the store are still alive; left to QWidget's destructor,
    // they would be deleted after the members they use.
    clearView();
    removeObserver(m_follower.get());
}

int DataWindow::SetDataObject(const DataWindowDef &def) {
    clearView();
    m_currentId = 0;
    m_currentColumn = 0;
    if (DataStore::SetDataObject(def) != 1)
        return -1;
    buildView();
    if (transObject())
        retrieveChildren();
    return 1;
}

int DataWindow::SetTransObject(Transaction &tr) {
    DataStore::SetTransObject(tr);
    retrieveChildren();
    return 1;
}

void DataWindow::clearView() {
    m_fields.clear();
    if (m_grid) {
        m_grid->setModel(nullptr);
        delete m_grid;
        m_grid = nullptr;
    }
    if (m_form) {
        delete m_form;
        m_form = nullptr;
        m_formLayout = nullptr;
    }
}

void DataWindow::buildView() {
    const DataWindowDef &def = *definition();
    if (def.presentation == Presentation::Freeform) {
        m_form = new QWidget(this);
        m_form->setObjectName(QStringLiteral("form"));
        m_formLayout = new QGridLayout(m_form);
        int line = 0;
        for (size_t i = 0; i < def.columns.size(); ++i) {
            const DwColumn &c = def.columns[i];
            if (!c.visible)
                continue;
            auto f = std::make_unique<Field>();
            f->col = static_cast<int>(i) + 1;
            // The handlers keep this raw pointer; it stays valid when m_fields grows, because the
            // vector moves the unique_ptr and not the Field.
            Field *fp = f.get();
            if (!c.label.isEmpty() && c.edit != EditStyle::CheckBox) {
                f->label = new QLabel(c.label, m_form);
                f->label->setObjectName(c.name + QStringLiteral("_t"));
                m_formLayout->addWidget(f->label, line, 0, Qt::AlignRight | Qt::AlignVCenter);
            }
            switch (c.edit) {
            case EditStyle::Edit: {
                auto *e = new FieldEdit(m_form);
                e->setReadOnly(c.protect);
                e->onEnter = [this, fp] {
                    if (!fp->editing) {
                        fp->editing = true;
                        const long row = GetRow();
                        fp->edit->setText(row > 0 ? GetItemString(row, fp->col) : QString());
                    }
                    m_currentColumn = fp->col;
                    emit itemFocusChanged(GetRow(), fp->col);
                };
                e->onLeave = [this, fp] { formFieldEdited(*fp); };
                connect(e, &QLineEdit::returnPressed, this, [this, fp] { formFieldEdited(*fp); });
                f->edit = e;
                f->widget = e;
                break;
            }
            case EditStyle::DropDown: {
                auto *combo = new QComboBox(m_form);
                combo->setEnabled(!c.protect);
                // activated comes from the user's choice, not from setCurrentIndex in
                // refreshField, so filling the list stores nothing.
                connect(combo, &QComboBox::activated, this, [this, fp](int index) {
                    const long row = GetRow();
                    if (row <= 0 || index < 0)
                        return;
                    m_currentColumn = fp->col;
                    if (!acceptInput(row, fp->col, fp->combo->itemData(index).toString()))
                        refreshField(*fp);
                });
                f->combo = combo;
                f->widget = combo;
                break;
            }
            case EditStyle::CheckBox: {
                auto *check = new QCheckBox(c.checkBox.text.isEmpty() ? c.label : c.checkBox.text, m_form);
                check->setEnabled(!c.protect);
                connect(check, &QCheckBox::clicked, this, [this, fp](bool on) {
                    const long row = GetRow();
                    if (row <= 0)
                        return;
                    const DwColumn &cc = definition()->columns[static_cast<size_t>(fp->col) - 1];
                    m_currentColumn = fp->col;
                    if (!acceptInput(row, fp->col, on ? cc.checkBox.on : cc.checkBox.off))
                        refreshField(*fp);
                });
                f->check = check;
                f->widget = check;
                break;
            }
            }
            f->widget->setObjectName(c.name);
            m_formLayout->addWidget(f->widget, line, 1);
            ++line;
            m_fields.push_back(std::move(f));
        }
        m_formLayout->setRowStretch(line, 1);
        layout()->addWidget(m_form);
        refreshForm();
        return;
    }

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_model.get());
    m_grid->setItemDelegate(new DataWindowDelegate(*this, m_grid));
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    // A click or a key puts the cell into editing; moving the current row
    // from code does not.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                            QAbstractItemView::EditKeyPressed);
    m_grid->setShowGrid(def.presentation == Presentation::Grid);
    m_grid->verticalHeader()->setVisible(m_hand);
    const int charWidth = m_grid->fontMetrics().horizontalAdvance(u'0');
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const DwColumn &c = def.columns[i];
        m_grid->setColumnHidden(static_cast<int>(i), !c.visible);
        // A given displayChars is used as it stands. Otherwise the wider of the data and the label
        // counts, each label character as two, within 6 to 40: width 20 with a label of 4 gives
        // 20, width 2 with a label of 2 gives max(2, 4) = 4, raised to 6, and width 100 gives 40.
        int chars = c.displayChars;
        if (chars <= 0)
            chars = std::clamp(std::max(c.width, static_cast<int>(c.label.size()) * 2), 6, 40);
        m_grid->setColumnWidth(static_cast<int>(i), chars * charWidth + 12);
    }
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                if (!current.isValid())
                    return;
                const quint64 id = GetRowIdFromRow(current.row() + 1);
                const bool rowChanged = id != m_currentId;
                // setCurrentId stores the id before it moves the grid's index, so when the move
                // comes from there the id matches and this does not call back into it. When the
                // user moves to another row, rowFocusChanged goes out before itemFocusChanged.
                if (rowChanged)
                    setCurrentId(id, true);
                // The item has the focus: a new row (by a click or the
                // arrow keys) or a new column.
                if (rowChanged || current.column() + 1 != m_currentColumn) {
                    m_currentColumn = current.column() + 1;
                    emit itemFocusChanged(current.row() + 1, m_currentColumn);
                }
            });
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex &i) {
        if (m_model->flags(i) & Qt::ItemIsEditable)
            m_grid->edit(i);
        emit clicked(i.row() + 1, i.column() + 1);
    });
    // A click below the last row or beside the columns is a click on no
    // row: clicked(0, 0).
    m_grid->viewport()->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this,
            [this](const QModelIndex &i) { emit doubleClicked(i.row() + 1, i.column() + 1); });
    layout()->addWidget(m_grid);
}

bool DataWindow::eventFilter(QObject *watched, QEvent *event) {
    // The type first: the viewport also reports events while the grid is
    // being destroyed, when the grid may no longer be asked for anything.
    if (event->type() == QEvent::MouseButtonRelease && m_grid && watched == m_grid->viewport()) {
        const auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton && !m_grid->indexAt(e->position().toPoint()).isValid())
            emit clicked(0, 0);
    }
    return QWidget::eventFilter(watched, event);
}

// The Follower calls this for each item change it hears of, also for one that typed input causes.
// Texts that already agree are left alone, since setting them again would move the cursor.
void DataWindow::syncOpenEditor(long row, int col) {
    if (!m_grid)
        return;
    auto *delegate = static_cast<DataWindowDelegate *>(m_grid->itemDelegate());
    QWidget *editor = delegate->openEditor();
    const QModelIndex at = delegate->openIndex();
    // A value set by code into the cell being edited shows in the editor.
    if (editor && at.isValid() && at.row() + 1 == row && at.column() + 1 == col &&
        delegate->editorText(editor) != GetItemString(row, col))
        delegate->setEditorData(editor, at);
}

// ---- current row -----------------------------------------------------------------------

long DataWindow::GetRow() const { return m_currentId ? GetRowFromRowId(m_currentId) : 0; }

// Holding the id rather than the number keeps the same row current while rows above it come and
// go; GetRow works out the number each time. An id of 0 means no current row.
void DataWindow::setCurrentId(quint64 id, bool emitSignal) {
    const long before = GetRow();
    const quint64 beforeId = m_currentId;
    m_currentId = id;
    const long row = GetRow();
    if (m_grid && row > 0) {
        const QModelIndex cur = m_grid->currentIndex();
        if (!cur.isValid() || cur.row() + 1 != row) {
            // The column is kept if it is visible; without one, or with a hidden one, the first
            // visible column is taken, as Qt needs a cell and not just a row.
            int col = m_currentColumn > 0 ? m_currentColumn - 1 : -1;
            if (col < 0 || m_grid->isColumnHidden(col)) {
                col = 0;
                while (col < m_model->columnCount() && m_grid->isColumnHidden(col))
                    ++col;
            }
            // NoUpdate moves the current cell without touching the selection. The grid's
            // currentChanged handler runs inside this call, so itemFocusChanged, if the column is
            // new, comes before rowFocusChanged.
            m_grid->selectionModel()->setCurrentIndex(m_model->index(static_cast<int>(row - 1), col),
                                                      QItemSelectionModel::NoUpdate);
        }
    }
    m_model->refreshHeader();
    refreshForm();
    // Both are compared: another row can take the same number, and when the only row is removed
    // the number reads 0 before and after, since its id no longer resolves, while the id changes
    // to 0.
    if (emitSignal && (row != before || id != beforeId))
        emit rowFocusChanged(row);
}

void DataWindow::followCurrent() {
    // The current row still exists, perhaps under another number. Otherwise the first row becomes
    // current, or none in an empty store, and rowFocusChanged reports a change.
    if (m_currentId && GetRowFromRowId(m_currentId) > 0) {
        setCurrentId(m_currentId, false);   // re-sync the views
        return;
    }
    setCurrentId(RowCount() > 0 ? GetRowIdFromRow(1) : 0, true);
}

int DataWindow::SetRow(long row) {
    if (row < 1 || row > RowCount())
        return -1;
    setCurrentId(GetRowIdFromRow(row), true);
    return 1;
}

int DataWindow::ScrollToRow(long row) {
    if (RowCount() == 0)
        return row == 0 ? 1 : -1;
    // Past either end the nearest row is taken: with 10 rows, 99 goes to 10 and 0 to 1. SetRow
    // refuses such numbers instead.
    row = std::clamp<long>(row, 1, RowCount());
    SetRow(row);
    if (m_grid)
        m_grid->scrollTo(m_model->index(static_cast<int>(row - 1), 0));
    return 1;
}

int DataWindow::GetColumn() const { return m_currentColumn; }

QString DataWindow::GetColumnName() const { return ColumnName(m_currentColumn); }

int DataWindow::SetColumn(const Col &col) {
    const int c = ColumnNumber(col);
    if (!c)
        return -1;
    const DwColumn &dc = definition()->columns[static_cast<size_t>(c) - 1];
    if (!dc.visible || dc.protect)
        return -1;
    // Set before the grid moves, so that currentChanged finds the column unchanged and emits no
    // itemFocusChanged on its account. In a form a focus change reaches the edit's onEnter, which
    // does emit it.
    m_currentColumn = c;
    const long row = GetRow();
    if (m_grid && row > 0) {
        const QModelIndex i = m_model->index(static_cast<int>(row - 1), c - 1);
        m_grid->setCurrentIndex(i);
        m_grid->edit(i);
    } else if (QWidget *w = fieldOf(c)) {
        w->setFocus(Qt::OtherFocusReason);
    }
    return 1;
}

void DataWindow::SetRowFocusIndicator(bool hand) {
    m_hand = hand;
    if (m_grid)
        m_grid->verticalHeader()->setVisible(hand);
    m_model->refreshHeader();
}

// ---- typed input ------------------------------------------------------------------------

bool DataWindow::checkInput(long row, int col, const QString &text, bool showMessage) {
    if (!definition() || col < 1 || col > ColumnCount() || row < 1 || row > RowCount())
        return false;
    const DwColumn &c = definition()->columns[static_cast<size_t>(col) - 1];
    QString message;
    // The column's own rule comes first, and its message is the one shown; conversion is tried
    // only on text the rule accepts.
    if (c.validation && !c.validation.test(text)) {
        message = c.validation.messageOf(text);
    } else {
        QString reason;
        if (!convertValue(col, text, &reason))
            message = reason;
    }
    if (message.isEmpty())
        return true;
    if (showMessage) {
        // The message box takes the focus from the field or editor while it is open; the flag
        // makes formFieldEdited and setModelData ignore that.
        m_refusing = true;
        MessageBox(kRefusalTitle, message, Icon::Exclamation);
        m_refusing = false;
    }
    return false;
}

bool DataWindow::acceptInput(long row, int col, const QString &typed) {
    if (!definition() || row < 1 || row > RowCount())
        return false;
    // An emptied field is "" (null only where SetItem makes blank text null:
    // numbers and dates), whatever string the widget gave for it.
    const QString text = typed.isNull() ? QStringLiteral("") : typed;
    // Unchanged text is not checked either, so leaving a field untouched brings up no message,
    // even over a stored value that the rule would refuse.
    if (text == GetItemString(row, col))
        return true;   // nothing typed changes the value
    if (!checkInput(row, col, text, true)) {
        emit itemError(row, col, text);
        return false;
    }
    // SetItem has the last word: a refusal here, after the checks have passed, is reported as
    // itemError too. The itemChanged signal goes out only once the value is in the store, so a
    // handler reads the new value.
    if (SetItem(row, col, text) != 1) {
        emit itemError(row, col, text);
        return false;
    }
    emit itemChanged(row, col, text);
    return true;
}

void DataWindow::formFieldEdited(Field &f) {
    if (m_refusing || !f.edit || !f.editing)
        return;
    const long row = GetRow();
    if (row <= 0) {
        f.editing = false;
        return;
    }
    const QString text = f.edit->text();
    if (acceptInput(row, f.col, text)) {
        // After Enter the field still has the focus and stays in editing, so refreshField leaves
        // its text; after leaving, editing ends and refreshField puts the display format back.
        f.editing = f.edit->hasFocus();
        refreshField(f);
        return;
    }
    // Refused: the text stays as typed and the cursor goes back into it.
    QPointer<QLineEdit> edit = f.edit;
    // Deferred because the focus is still on its way to the other field. editing stays true, and
    // so onEnter keeps the refused text instead of loading the stored value.
    QTimer::singleShot(0, this, [edit] {
        if (edit)
            edit->setFocus(Qt::OtherFocusReason);
    });
}

int DataWindow::AcceptText() {
    if (m_grid) {
        auto *delegate = static_cast<DataWindowDelegate *>(m_grid->itemDelegate());
        QWidget *editor = delegate->openEditor();
        const QModelIndex at = delegate->openIndex();
        if (!editor || !at.isValid())
            return 1;
        const QString text = delegate->editorText(editor);
        if (!acceptInput(at.row() + 1, at.column() + 1, text)) {
            editor->setFocus(Qt::OtherFocusReason);
            return -1;
        }
        delegate->close(editor);
        return 1;
    }
    // Fields are taken in column order up to the first refusal; changes accepted before it are
    // already stored by then.
    for (auto &f : m_fields) {
        if (!f->edit || !f->editing)
            continue;
        const long row = GetRow();
        if (row <= 0)
            continue;
        if (!acceptInput(row, f->col, f->edit->text())) {
            f->edit->setFocus(Qt::OtherFocusReason);
            return -1;
        }
        f->editing = f->edit->hasFocus();
        refreshField(*f);
    }
    return 1;
}

QWidget *DataWindow::editor() const {
    if (m_grid)
        return static_cast<DataWindowDelegate *>(m_grid->itemDelegate())->openEditor();
    for (const auto &f : m_fields)
        if (f->col == m_currentColumn)
            return f->widget;
    return nullptr;
}

QString DataWindow::GetText() const {
    if (m_grid) {
        auto *delegate = static_cast<DataWindowDelegate *>(m_grid->itemDelegate());
        if (QWidget *editor = delegate->openEditor())
            return delegate->editorText(editor);
        return QString();
    }
    for (const auto &f : m_fields) {
        if (f->col != m_currentColumn)
            continue;
        if (f->edit)
            return f->edit->text();
        if (f->combo)
            return f->combo->currentIndex() < 0 ? QString() : f->combo->currentData().toString();
    }
    return QString();
}

// ---- the form ---------------------------------------------------------------------------

void DataWindow::refreshForm() {
    if (!m_form)
        return;
    for (auto &f : m_fields)
        refreshField(*f);
}

void DataWindow::refreshField(Field &f) {
    const long row = GetRow();
    const DwColumn &c = definition()->columns[static_cast<size_t>(f.col) - 1];
    if (f.label)
        f.label->setVisible(row <= 0 || !c.labelVisible || c.labelVisible(*this, row));
    // With no row every widget is disabled. With one, a protected combo or check box is disabled,
    // while a protected edit stays enabled, being read-only already.
    f.widget->setEnabled(row > 0 && !(c.protect && !f.edit));
    if (c.color && row > 0) {
        QPalette p = f.widget->palette();
        // Without an answer from the rule the control's own text colour is put back, or the colour
        // of the row shown before would stay.
        if (std::optional<unsigned> rgb = c.color(*this, row))
            p.setColor(QPalette::Text, colorOf(*rgb));
        else
            p.setColor(QPalette::Text, palette().color(QPalette::Text));
        f.widget->setPalette(p);
    }
    if (f.edit) {
        if (f.editing)
            return;   // what the user is typing stays
        f.edit->setText(row > 0 ? displayText(row, f.col) : QString());
    } else if (f.combo) {
        // Clearing and refilling change the combo's index; blocked, those changes reach no
        // listener. The list is rebuilt each time, so it follows the code list and drops a foreign
        // code added for an earlier row.
        const QSignalBlocker block(f.combo);
        f.combo->clear();
        const QString stored = row > 0 ? GetItemString(row, f.col) : QString();
        if (DataStore *child = GetChild(f.col)) {
            for (long r = 1; r <= child->RowCount(); ++r)
                f.combo->addItem(child->GetItemString(r, c.dropDown.displayColumn),
                                 child->GetItemString(r, c.dropDown.dataColumn));
        }
        if (!stored.isEmpty() && f.combo->findData(stored) < 0)
            f.combo->addItem(stored, stored);   // a code the list does not know shows as itself
        f.combo->setCurrentIndex(stored.isEmpty() ? -1 : f.combo->findData(stored));
    } else if (f.check) {
        const QSignalBlocker block(f.check);
        f.check->setChecked(row > 0 && GetItemString(row, f.col) == c.checkBox.on);
    }
}

QWidget *DataWindow::fieldOf(const Col &col) const {
    const int c = ColumnNumber(col);
    for (const auto &f : m_fields)
        if (f->col == c)
            return f->widget;
    return nullptr;
}

QLabel *DataWindow::labelOf(const Col &col) const {
    const int c = ColumnNumber(col);
    for (const auto &f : m_fields)
        if (f->col == c)
            return f->label;
    return nullptr;
}

// ---- code lists ---------------------------------------------------------------------------

void DataWindow::retrieveChildren() {
    if (!definition())
        return;
    for (int c = 1; c <= ColumnCount(); ++c)
        if (definition()->columns[static_cast<size_t>(c) - 1].edit == EditStyle::DropDown)
            GetChild(c);
    refreshForm();
    m_model->refreshAll();
}

void DataWindow::codeListChanged(int) {
    // m_model is null until the constructor has made it. A changed list may alter the text of
    // cells in every row, so the whole grid is refreshed, whichever column it was.
    if (m_model)
        m_model->refreshAll();
}

} // namespace rt
