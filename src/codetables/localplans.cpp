/*
 * Reads the local plans from the database and builds the text each shows in a list.
 */
#include "codetables/topicclasses.h"

#include "datawindows/definitions.h"

namespace vemb {

// Fifty spaces part name and code: "A" with code "12" gives "A", the spaces, then "/12".
QString LocalPlan::entry() const { return name + QString(50, u' ') + u'/' + code; }

std::vector<LocalPlan> readLocalPlans(rt::Transaction &tr) {
    rt::DataStore ds(dw::definitionRef(u"d_cdxx_gjkjjh"));
    ds.SetTransObject(tr);
    std::vector<LocalPlan> out;
    const long n = ds.Retrieve();
    for (long i = 1; i <= n; ++i)
        out.push_back(
            {ds.GetItemString(i, QStringLiteral("xxdm")).trimmed(), ds.GetItemString(i, QStringLiteral("xxmc"))});
    return out;
}

} // namespace vemb
