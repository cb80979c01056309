#pragma once
// What the query-result exports read of the data-query window w_query:
// the achievements its result list shows, the user's ticks (kept by the
// window itself, never in a column of the record) and the condition of
// the list.  The exports only read it; the window and its list stay as
// they were.

#include "shared/packagebuilder.h"

#include <vector>

namespace vemb {

class QuerySelection {
public:
    virtual ~QuerySelection() = default;
    // Whether a row the list shows now is ticked ("无导出记录" otherwise).
    virtual bool anyShownRowTicked() const = 0;
    // The ticked rows that satisfy the list's condition, in the order the
    // list shows them (ticked rows the condition hides are left out).
    virtual std::vector<AchievementKey> chosenKeys() const = 0;
};

// A fixed selection: the rows of a list in display order, each ticked or
// not and shown (passing the condition) or not.
class ListSelection : public QuerySelection {
public:
    struct Row {
        AchievementKey key;
        bool ticked = false;
        bool shown = true;
    };
    explicit ListSelection(std::vector<Row> rows = {}) : m_rows(std::move(rows)) {}
    bool anyShownRowTicked() const override;
    std::vector<AchievementKey> chosenKeys() const override;
    std::vector<Row> &rows() { return m_rows; }

private:
    std::vector<Row> m_rows;
};

// The data-query window that is open now (nullptr: none).  w_query sets
// itself while it is open; w_query_sjdc reads it when it opens.
QuerySelection *openQuerySelection();
void setOpenQuerySelection(QuerySelection *selection);

} // namespace vemb
