#pragma once
// Base of the modal response windows.  The window's string parameter is
// given at construction; closeWithReturn leaves a string for the opener.
// Esc and the title bar's close box run the window's own exit logic
// (onExit), which by default just closes it.  Its destructor cuts the
// signals of the window's controls from the window before QDialog hides it
// and deletes them (runtime/ui/childsignals.h): a response window's own
// destructor does no widget work before that.

#include "runtime/ui/windows.h"

#include <QDialog>
#include <QRect>
#include <QString>
#include <optional>

namespace rt {

class ResponseWindow : public QDialog {
    Q_OBJECT
public:
    explicit ResponseWindow(QWidget *parent = nullptr, WindowParm parm = std::nullopt);
    ~ResponseWindow() override;

    const WindowParm &parm() const { return m_parm; }
    const std::optional<QString> &returnValue() const { return m_return; }

    void closeWithReturn(const QString &value);
    // Closes the window from its own code, without running onExit.
    void closeWindow();

    // Runs once, right after the window is first shown.
    virtual void onOpen() {}
    // Esc and the close box come here; the default closes the window.
    virtual void onExit() { closeWindow(); }

    // The client area of the frame the window is opened from (below its
    // menu and tool bars), in screen coordinates; empty when it is opened
    // from no frame.
    QRect frameClientArea() const;
    // Places the window again as it is placed when first shown, for a
    // window that changed its size: centred over its frame, inside the
    // frame's client area where that has room for it.
    void placeOverFrame();

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override;
    void closeEvent(QCloseEvent *e) override;

private:
    WindowParm m_parm;
    std::optional<QString> m_return;
    bool m_opened = false;
    bool m_closing = false;
};

// Runs a response window modally and returns what it closed with.
template <typename W, typename... Args>
std::optional<QString> runModal(QWidget *parent, const WindowParm &parm, Args &&...args) {
    W w(std::forward<Args>(args)..., parent, parm);
    w.exec();
    return w.returnValue();
}

// Registers a response window under its class name: opening it runs it
// modally and returns what it closed with.
template <typename W>
void registerResponseWindow(const QString &className) {
    registerWindow(className, [](QWidget *parent, const WindowParm &parm) { return runModal<W>(parent, parm); });
}

} // namespace rt
