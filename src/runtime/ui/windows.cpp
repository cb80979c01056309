/*
 * Keeps a table of window factories by class name and opens windows through it. Open and
 * OpenWithParm both end in openImpl, which looks the name up, tells the observer if one is set,
 * and then runs the factory and passes its result on. Names are lower-cased on registering and on
 * lookup, so case never matters.
 */
#include "runtime/ui/windows.h"

#include <QHash>

namespace rt {
namespace {
QHash<QString, WindowFactory> &registry() {
    static QHash<QString, WindowFactory> r;
    return r;
}
OpenObserver &observer() {
    static OpenObserver o;
    return o;
}

bool openImpl(const QString &className, const WindowParm &parm, QWidget *parent,
              std::optional<QString> *result) {
    auto it = registry().constFind(className.toLower());
    if (it == registry().constEnd())
        return false;
    if (observer())
        observer()(className, parm);
    WindowFactory f = it.value();   // copy: the factory may register others
    std::optional<QString> r = f(parent, parm);
    // An unknown name returns earlier and leaves the caller's result untouched.
    if (result)
        *result = r;
    return true;
}
} // namespace

void registerWindow(const QString &className, WindowFactory factory) {
    // Registering a name again replaces its earlier factory.
    registry().insert(className.toLower(), std::move(factory));
}

bool isWindowRegistered(const QString &className) {
    return registry().contains(className.toLower());
}

QStringList registeredWindows() {
    // The hash has no fixed order, so the lower-cased names are sorted.
    QStringList out = registry().keys();
    out.sort();
    return out;
}

bool Open(const QString &className, QWidget *parent, std::optional<QString> *result) {
    return openImpl(className, std::nullopt, parent, result);
}

bool OpenWithParm(const QString &className, const QString &parm, QWidget *parent,
                  std::optional<QString> *result) {
    return openImpl(className, parm, parent, result);
}

void setOpenObserver(OpenObserver o) { observer() = std::move(o); }

} // namespace rt
