// What a cell of a DataStore shows: the names of the code lists of
// drop-down columns and the display formats, without a screen, so that
// exports and printing render values as the windows show them.

#include "runtime/datastore.h"
#include "runtime/datastore_p.h"

#include "runtime/displayformat.h"
#include "runtime/transaction.h"

namespace rt {

// A code list changed: its names must be looked up again.
class DataStore::CodeListFollower : public DataStoreObserver {
public:
    CodeListFollower(DataStore &owner, int col) : m_owner(owner), m_col(col) {}
    void storeReset() override { changed(); }
    void rowsInserted(long, long) override { changed(); }
    void rowsRemoved(long, long) override { changed(); }
    void itemChanged(long, int) override { changed(); }

private:
    void changed() {
        m_owner.m_codeNames.erase(m_col);
        m_owner.codeListChanged(m_col);
    }
    DataStore &m_owner;
    int m_col;
};

DataStore *DataStore::GetChild(const Col &col) {
    const int c = resolve(col);
    if (!c)
        return nullptr;
    const DwColumn &dc = m_def->columns[static_cast<size_t>(c) - 1];
    if (dc.edit != EditStyle::DropDown || !dc.dropDown.child)
        return nullptr;
    auto it = m_children.find(c);
    if (it == m_children.end()) {
        auto child = std::make_unique<DataStore>(*dc.dropDown.child);
        // Follow later retrieves of the list (the follower lives as long as the list).
        auto follower = std::make_unique<CodeListFollower>(*this, c);
        child->addObserver(follower.get());
        m_childFollowers.push_back(std::move(follower));
        it = m_children.emplace(c, std::move(child)).first;
    }
    DataStore *list = it->second.get();
    // A list without arguments is retrieved once the store has a connection.
    if (m_tr && list->transObject() != m_tr) {
        list->SetTransObject(*m_tr);
        if (dc.dropDown.child->arguments.isEmpty() && m_tr->isConnected())
            list->Retrieve();
    }
    return list;
}

QString DataStore::CodeName(const Col &col, const QString &code) const {
    const int c = resolve(col);
    if (!c)
        return code;
    const_cast<DataStore *>(this)->GetChild(c);
    auto it = m_codeNames.find(c);
    if (it == m_codeNames.end()) {
        QHash<QString, QString> names;
        auto child = m_children.find(c);
        if (child != m_children.end()) {
            const DwColumn &dc = m_def->columns[static_cast<size_t>(c) - 1];
            const DataStore &s = *child->second;
            const int data = s.ColumnNumber(dc.dropDown.dataColumn);
            const int shown = s.ColumnNumber(dc.dropDown.displayColumn);
            if (data && shown)
                for (long r = s.RowCount(); r >= 1; --r)   // the first row of a code wins
                    names.insert(s.GetItemString(r, data), s.GetItemString(r, shown));
        }
        it = m_codeNames.emplace(c, std::move(names)).first;
    }
    auto name = it->second.constFind(code);
    return name == it->second.constEnd() ? code : name.value();
}

QString DataStore::displayText(long row, int col) const {
    if (!m_def || col < 1 || static_cast<size_t>(col) > m_columnCount)
        return QString();
    const DwColumn &c = m_def->columns[static_cast<size_t>(col) - 1];
    if (IsNull(row, col))
        return QString();
    if (c.edit == EditStyle::DropDown)
        return CodeName(col, GetItemString(row, col));
    if (c.edit == EditStyle::CheckBox)
        return GetItemString(row, col);
    return applyDisplayFormat(c.displayFormat, GetItem(row, col), c.type);
}

} // namespace rt
