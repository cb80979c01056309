/*
 * Fills the runtime's window registry with a factory for each window of the application shell,
 * keyed by class name. registerAppWindows has to run before one of these windows is opened by its
 * name. Response windows go through the runtime's own helper, plain shown windows through
 * registerShown, and w_login and w_main have factories of their own because they are constructed
 * differently.
 */
#include "app/ui/appwindows.h"

#include "app/ui/notices.h"
#include "app/ui/w_changpw_login.h"
#include "app/ui/w_help.h"
#include "app/ui/w_login.h"
#include "app/ui/w_main.h"
#include "app/ui/w_tjtb_main.h"
#include "runtime/ui/responsewindow.h"

namespace vemb {
namespace {

// A window that is not modal: shown, and the open returns at once.
template <typename W>
void registerShown(const char *className, bool ownedByOpener) {
    // The flag is captured by value because the factory outlives this call. The empty optional
    // means that there is no result to hand back when the open returns.
    rt::registerWindow(QString::fromLatin1(className), [ownedByOpener](QWidget *parent, const rt::WindowParm &) {
        auto *w = new W(ownedByOpener ? parent : nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return std::optional<QString>();
    });
}

} // namespace

void registerAppWindows() {
    rt::registerWindow(QStringLiteral("w_login"), [](QWidget *, const rt::WindowParm &) {
        auto *w = new w_login;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return std::optional<QString>();
    });
    rt::registerResponseWindow<w_changpw_login>(QStringLiteral("w_changpw_login"));
    // Written out because the constructor takes the opener's parm, which registerShown ignores.
    rt::registerWindow(QStringLiteral("w_main"), [](QWidget *, const rt::WindowParm &parm) {
        auto *w = new w_main(parm);
        w->show();
        return std::optional<QString>();
    });

    rt::registerResponseWindow<w_help>(QStringLiteral("w_help"));
    registerShown<w_help_input>("w_help_input", true);   // a pop-up over its opener

    rt::registerResponseWindow<w_delay>(QStringLiteral("w_delay"));
    rt::registerResponseWindow<w_delay1>(QStringLiteral("w_delay1"));
    rt::registerResponseWindow<w_delay_hf>(QStringLiteral("w_delay_hf"));
    // With false these windows get no parent, so they are not destroyed along with the window that
    // opened them.
    registerShown<w_mywin>("w_mywin", false);
    registerShown<w_sk>("w_sk", false);
    registerShown<w_tjtb_main>("w_tjtb_main", false);
    rt::registerResponseWindow<w_condition>(QStringLiteral("w_condition"));
}

} // namespace vemb
