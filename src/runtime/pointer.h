#pragma once
// The mouse pointer of long operations.  HourglassGuard shows the hourglass
// for its lifetime and always puts the previous pointer back, also on early
// returns.  The widget layer installs the real implementation; without it
// the guard does nothing (tests, command-line runs).

#include <functional>

namespace rt {

struct PointerHooks {
    std::function<void()> push;   // show the hourglass
    std::function<void()> pop;    // restore the previous pointer
};
void setPointerHooks(PointerHooks hooks);

class HourglassGuard {
public:
    HourglassGuard();
    ~HourglassGuard();
    HourglassGuard(const HourglassGuard &) = delete;
    HourglassGuard &operator=(const HourglassGuard &) = delete;
    // Restores the pointer before the guard ends, e.g. before a question.
    void release();

private:
    bool m_active = false;
};

} // namespace rt
