#pragma once
// The exports a crash or a failure interrupted, finished and told when an
// export window opens.

#include <QString>

namespace rt {
class Transaction;
}

namespace vemb {

// finishInterruptedExports, each message shown in its box.
void tellInterruptedExports(rt::Transaction &tr, const QString &folder = QString());

} // namespace vemb
