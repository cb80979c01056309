/*
 * Hands each message box to the one installed handler as a MessageBoxCall; with none installed, it
 * prints to standard error and answers the default button.
 */
#include "runtime/messagebox.h"

#include <cstdio>

namespace rt {
namespace {
// Built on first use, so a handler can be installed even during static initialisation.
MessageBoxHandler &handler() {
    static MessageBoxHandler h;
    return h;
}
} // namespace

int buttonCount(Buttons b) {
    switch (b) {
    case Buttons::OK:
        return 1;
    case Buttons::OKCancel:
    case Buttons::YesNo:
    case Buttons::RetryCancel:
        return 2;
    case Buttons::YesNoCancel:
        return 3;
    }
    return 1;
}

int MessageBox(const QString &title, const QString &text, Icon icon, Buttons buttons,
               int defaultButton) {
    MessageBoxCall call{title, text, icon, buttons, defaultButton};
    if (handler())
        return handler()(call);
    std::fprintf(stderr, "[%s] %s\n", title.toLocal8Bit().constData(),
                 text.toLocal8Bit().constData());
    return defaultButton;
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler h) {
    // The old handler is returned so the caller can reinstall it; an empty h brings back the
    // standard-error output.
    MessageBoxHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

} // namespace rt
