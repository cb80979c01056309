#include "import/ui/importwindows.h"

#include "app/ui/standins.h"
#include "import/ui/w_sjdr_copy.h"
#include "import/ui/w_sjdr_upyear.h"
#include "runtime/ui/responsewindow.h"

namespace vemb {

void registerImportWindows() {
    rt::registerResponseWindow<w_sjdr_copy>(QStringLiteral("w_sjdr_copy"));
    // The year dialog of the year change, of another library: a stand-in.
    if (!rt::isWindowRegistered(QStringLiteral("w_sjdr_upyear")))
        rt::registerResponseWindow<w_sjdr_upyear>(QStringLiteral("w_sjdr_upyear"));
    // The follow-up window of a save belongs to another library of the
    // application; it stands in here under its name.
    if (!rt::isWindowRegistered(QStringLiteral("w_jsxh_prompt")))
        rt::registerWindow(QStringLiteral("w_jsxh_prompt"), [](QWidget *parent, const rt::WindowParm &parm) {
            w_standin w(QStringLiteral("w_jsxh_prompt"), QStringLiteral("计算序号"),
                        QStringLiteral("“计算序号”属于应用程序的其他程序库，其完整功能不属于本系统。"), parent, parm);
            w.exec();
            return w.returnValue();
        });
}

} // namespace vemb
