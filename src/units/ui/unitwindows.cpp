/*
 * Binds window names to the code that opens them. Four windows are registered by their type, while
 * w_selectunit needs a function, because its opener passes a mere text that must first become the
 * tree's parameter.
 */
#include "units/ui/unitwindows.h"

#include "runtime/ui/responsewindow.h"
#include "units/ui/w_glrz.h"
#include "units/ui/w_gljgdc.h"
#include "units/ui/w_jgmdr.h"
#include "units/ui/w_selectunit.h"

namespace vemb {
void registerUnitWindows() {
    rt::registerResponseWindow<w_glrz>(QStringLiteral("w_glrz"));
    rt::registerResponseWindow<w_gljgdc>(QStringLiteral("w_gljgdc"));
    rt::registerResponseWindow<w_jgmdc>(QStringLiteral("w_jgmdc"));
    rt::registerResponseWindow<w_jgmdr>(QStringLiteral("w_jgmdr"));
    rt::registerWindow(QStringLiteral("w_selectunit"),
                       [](QWidget *parent, const rt::WindowParm &parm) -> std::optional<QString> {
                           // Opened without a parameter, the root gets an empty text.
                           return w_selectunit::select(stockInstitutionLists(parm.value_or(QString())), parent);
                       });
}

} // namespace vemb
