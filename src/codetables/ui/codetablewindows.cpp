#include "codetables/ui/codetablewindows.h"

#include "codetables/ui/w_dfjhxx.h"
#include "codetables/ui/w_dfjhxxdc.h"
#include "codetables/ui/w_dfjhxxdr.h"
#include "codetables/ui/w_syst_import.h"
#include "runtime/ui/windows.h"

namespace vemb {
namespace {
template <typename W>
void modal(const char *name) {
    rt::registerWindow(QString::fromLatin1(name), [](QWidget *parent, const rt::WindowParm &parm) {
        return rt::runModal<W>(parent, parm);
    });
}
} // namespace

void registerCodeTableWindows() {
    modal<w_syst_import>("w_syst_import");
    modal<w_dfjhxx>("w_dfjhxx");
    modal<w_dfjhxxdc>("w_dfjhxxdc");
    modal<w_dfjhxxdr>("w_dfjhxxdr");
}

} // namespace vemb
