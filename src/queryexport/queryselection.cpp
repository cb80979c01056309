/*
 * Reduces a fixed row list to the rows both shown and ticked, and holds the program-wide pointer
 * to the open selection.
 */
#include "queryexport/queryselection.h"

namespace vemb {
namespace {
// Not owned here; it must be reset before the selection dies.
QuerySelection *g_open = nullptr;
}

bool ListSelection::anyShownRowTicked() const {
    for (const Row &r : m_rows)
        if (r.shown && r.ticked)
            return true;
    return false;
}

std::vector<AchievementKey> ListSelection::chosenKeys() const {
    std::vector<AchievementKey> out;
    for (const Row &r : m_rows)
        if (r.shown && r.ticked)
            out.push_back(r.key);
    return out;
}

QuerySelection *openQuerySelection() { return g_open; }
void setOpenQuerySelection(QuerySelection *selection) { g_open = selection; }

} // namespace vemb
