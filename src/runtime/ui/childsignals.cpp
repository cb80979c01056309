/*
 * Searches the owner's descendants at every depth and cuts their connections to the owner.
 */
#include "runtime/ui/childsignals.h"

#include <QObject>

namespace rt {

void releaseChildSignals(QObject *owner) {
    const QList<QObject *> descendants = owner->findChildren<QObject *>();
    for (QObject *d : descendants)
        QObject::disconnect(d, nullptr, owner, nullptr);
}

} // namespace rt
