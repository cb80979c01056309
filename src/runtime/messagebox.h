#pragma once
// The message-box function of the runtime.  Every notice and question of the
// system goes through MessageBox, so that the Qt dialog can be replaced by a
// script in tests (setMessageBoxHandler) and logic code can ask without
// linking a widget library.

#include <QString>
#include <functional>

namespace rt {

enum class Icon { None, Information, StopSign, Exclamation, Question };
enum class Buttons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel };

struct MessageBoxCall {
    QString title;
    QString text;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::OK;
    int defaultButton = 1;
};

// Returns the number of the button pressed, counted from 1 in the order of
// the button set ("确定" 1, "取消" 2; "是" 1, "否" 2, "取消" 3).  Closing the
// box without a choice answers the last button (Cancel or No).
int MessageBox(const QString &title, const QString &text, Icon icon = Icon::Information,
               Buttons buttons = Buttons::OK, int defaultButton = 1);

// The same for a call an engine has made up (its question or notice).
inline int MessageBox(const MessageBoxCall &call) {
    return MessageBox(call.title, call.text, call.icon, call.buttons, call.defaultButton);
}

using MessageBoxHandler = std::function<int(const MessageBoxCall &)>;
// Installs a handler and returns the previous one.  Without a handler the
// text goes to standard error and the default button is answered.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// Number of buttons of a button set.
int buttonCount(Buttons b);

} // namespace rt
