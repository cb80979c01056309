#include "legacy/ui/olderwindows.h"

#include "legacy/ui/w_item4.h"
#include "legacy/ui/w_sjdr.h"
#include "legacy/ui/w_sjdr2.h"
#include "legacy/ui/w_vemb_pc_list.h"
#include "legacy/ui/w_vembgmjj.h"
#include "runtime/ui/responsewindow.h"

namespace vemb {
void registerOlderImportWindows() {
    rt::registerResponseWindow<w_item4>(QStringLiteral("w_item4"));
    rt::registerResponseWindow<w_sjdr>(QStringLiteral("w_sjdr"));
    rt::registerResponseWindow<w_sjdr2>(QStringLiteral("w_sjdr2"));
    rt::registerResponseWindow<w_vembgmjj>(QStringLiteral("w_vembgmjj"));
    // The search list, unless the achievement import has its own.
    if (!rt::isWindowRegistered(QStringLiteral("w_vemb_pc")))
        rt::registerWindow(QStringLiteral("w_vemb_pc"), [](QWidget *parent, const rt::WindowParm &) {
            auto *w = new StoredSearchList(parent);
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
            return std::optional<QString>();
        });
}
} // namespace vemb
