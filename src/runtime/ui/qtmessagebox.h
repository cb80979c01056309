#pragma once

#include <QList>

#include <memory>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace rt {
struct MessageBoxCall;

// Installs the Qt implementations of the message box and the hourglass, and
// maps the fonts the forms name ("宋体", "Arial") onto installed fonts.
void installQtRuntime();

// The box a call shows, built but not yet shown: its icon, text, buttons in
// the call's order with its default, and wide enough for its whole title
// beside the title bar's icon and buttons.
struct QtMessageBox {
    std::unique_ptr<QMessageBox> box;
    QList<QAbstractButton *> buttons;   // in the call's order, 1 first
};
QtMessageBox buildQtMessageBox(const MessageBoxCall &call, QWidget *parent);
} // namespace rt
