#include "units/ui/unitwindows.h"

#include "runtime/ui/windows.h"
#include "units/ui/w_glrz.h"
#include "units/ui/w_gljgdc.h"
#include "units/ui/w_jgmdr.h"
#include "units/ui/w_selectunit.h"

namespace vemb {
namespace {
template <typename W>
void modal(const char *name) {
    rt::registerWindow(QString::fromLatin1(name), [](QWidget *parent, const rt::WindowParm &parm) {
        return rt::runModal<W>(parent, parm);
    });
}
} // namespace

void registerUnitWindows() {
    modal<w_glrz>("w_glrz");
    modal<w_gljgdc>("w_gljgdc");
    modal<w_jgmdc>("w_jgmdc");
    modal<w_jgmdr>("w_jgmdr");
    rt::registerWindow(QStringLiteral("w_selectunit"),
                       [](QWidget *parent, const rt::WindowParm &parm) -> std::optional<QString> {
                           return w_selectunit::select(stockInstitutionLists(parm.value_or(QString())), parent);
                       });
}

} // namespace vemb
