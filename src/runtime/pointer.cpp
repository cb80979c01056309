/*
 * Runs the installed push hook when a guard starts and the pop hook once when it ends.
 */
#include "runtime/pointer.h"

namespace rt {
namespace {
PointerHooks &hooks() {
    static PointerHooks h;
    return h;
}
} // namespace

void setPointerHooks(PointerHooks h) { hooks() = std::move(h); }

HourglassGuard::HourglassGuard() {
    if (hooks().push)
        hooks().push();
    m_active = true;
}

HourglassGuard::~HourglassGuard() { release(); }

void HourglassGuard::release() {
    if (!m_active)
        return;
    // Cleared first, so the destructor after an early release() pops nothing.
    m_active = false;
    if (hooks().pop)
        hooks().pop();
}

} // namespace rt
