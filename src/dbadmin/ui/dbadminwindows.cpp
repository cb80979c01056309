#include "dbadmin/ui/dbadminwindows.h"

#include "dbadmin/ui/w_changpw.h"
#include "dbadmin/ui/w_ini.h"
#include "dbadmin/ui/w_pwinput.h"
#include "dbadmin/ui/w_sjbf.h"
#include "dbadmin/ui/w_sjhf.h"
#include "dbadmin/ui/w_sjhf1.h"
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

void registerDbadminWindows() {
    modal<w_ini>("w_ini");
    modal<w_changpw>("w_changpw");
    modal<w_pwinput>("w_pwinput");
    modal<w_pwinput1>("w_pwinput1");
    modal<w_sjbf>("w_sjbf");
    modal<w_sjhf>("w_sjhf");
    modal<w_sjhf1>("w_sjhf1");
    modal<w_sjhf2>("w_sjhf2");
}

} // namespace vemb
