/*
 * Ties the window classes of the database administration to the names under which they are opened,
 * so that a caller needs no class: w_ini opens w_changpw by its name alone. The names have to be
 * registered before such a call.
 */
#include "dbadmin/ui/dbadminwindows.h"

#include "dbadmin/ui/w_changpw.h"
#include "dbadmin/ui/w_ini.h"
#include "dbadmin/ui/w_pwinput.h"
#include "dbadmin/ui/w_sjbf.h"
#include "dbadmin/ui/w_sjhf.h"
#include "dbadmin/ui/w_sjhf1.h"
#include "runtime/ui/responsewindow.h"

namespace vemb {
void registerDbadminWindows() {
    rt::registerResponseWindow<w_ini>(QStringLiteral("w_ini"));
    rt::registerResponseWindow<w_changpw>(QStringLiteral("w_changpw"));
    rt::registerResponseWindow<w_pwinput>(QStringLiteral("w_pwinput"));
    rt::registerResponseWindow<w_pwinput1>(QStringLiteral("w_pwinput1"));
    rt::registerResponseWindow<w_sjbf>(QStringLiteral("w_sjbf"));
    rt::registerResponseWindow<w_sjhf>(QStringLiteral("w_sjhf"));
    rt::registerResponseWindow<w_sjhf1>(QStringLiteral("w_sjhf1"));
    rt::registerResponseWindow<w_sjhf2>(QStringLiteral("w_sjhf2"));
}

} // namespace vemb
