#pragma once
// Opening windows by class name, as the menu and the windows of the system
// do.  Each window library registers its windows at start-up; a response
// window's factory runs it modally and returns what it closed with.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace rt {

// A window's string parameter: nullopt for a plain open, a string (possibly
// empty) for an open with a parameter.
using WindowParm = std::optional<QString>;
// Opens the window.  For a modal window the call returns when it closed,
// with the string it closed with (nullopt for none).
using WindowFactory = std::function<std::optional<QString>(QWidget *parent, const WindowParm &parm)>;

void registerWindow(const QString &className, WindowFactory factory);
bool isWindowRegistered(const QString &className);
QStringList registeredWindows();

// Open and OpenWithParm of the runtime.  Returns false (and opens nothing)
// when no window of that name is registered.
bool Open(const QString &className, QWidget *parent = nullptr,
          std::optional<QString> *result = nullptr);
bool OpenWithParm(const QString &className, const QString &parm, QWidget *parent = nullptr,
                  std::optional<QString> *result = nullptr);

// Observers, e.g. the main frame re-applying its rules after a modal window
// it opened has closed, or a test recording what was opened.
using OpenObserver = std::function<void(const QString &className, const WindowParm &parm)>;
void setOpenObserver(OpenObserver observer);

} // namespace rt

