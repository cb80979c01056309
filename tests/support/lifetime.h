#pragma once
// Windows going away while they are on screen.  The window is shown and made
// active, the cursor is put into one of its controls (something typed into
// an edit, the first row made current in a list or a tree, a cell editor
// opened), and the window is destroyed as it is; once for every such
// control.  Whatever the controls emit meanwhile must not reach the
// half-destroyed window: the sanitizer build (tools/sanitize) reports a
// slot that runs on it.

#include <QWidget>
#include <functional>
#include <memory>

namespace vtest {

using WindowMaker = std::function<std::unique_ptr<QWidget>()>;

// Returns the number of controls the cursor was put into (a test checks
// that there were some).
int destroyOnScreenFromEachControl(const WindowMaker &make);

} // namespace vtest
