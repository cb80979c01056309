/*
 * Turns a message box call into a QMessageBox and reports the answer as a button number counted
 * from 1. installQtRuntime registers showQtMessageBox as the handler; a call then has
 * buildQtMessageBox create the box and its button list, runs it modally and looks the clicked
 * button up in that list. The list keeps the call's order, because QMessageBox arranges its
 * buttons by role as the platform's style wants.
 */
#include "runtime/ui/qtmessagebox.h"

#include "runtime/messagebox.h"
#include "runtime/pointer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace rt {
namespace {

QStringList buttonTexts(Buttons b) {
    switch (b) {
    case Buttons::OK:
        return {QStringLiteral("确定")};
    case Buttons::OKCancel:
        return {QStringLiteral("确定"), QStringLiteral("取消")};
    case Buttons::YesNo:
        return {QStringLiteral("是"), QStringLiteral("否")};
    case Buttons::YesNoCancel:
        return {QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")};
    case Buttons::RetryCancel:
        return {QStringLiteral("重试"), QStringLiteral("取消")};
    }
    return {QStringLiteral("确定")};
}

QMessageBox::Icon qtIcon(Icon i) {
    switch (i) {
    case Icon::None:
        return QMessageBox::NoIcon;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::StopSign:
        return QMessageBox::Critical;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::Information;
}

// Room the title bar takes beside its title: the window icon and the
// buttons at its ends.
constexpr int kTitleBarExtra = 160;

} // namespace

QtMessageBox buildQtMessageBox(const MessageBoxCall &call, QWidget *parent) {
    auto box = std::make_unique<QMessageBox>(qtIcon(call.icon), call.title, call.text, QMessageBox::NoButton, parent);
    QStringList texts = buttonTexts(call.buttons);
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < texts.size(); ++i) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        // The last of several buttons rejects, the first accepts and one between them gets NoRole:
        // YesNoCancel gives Accept, No, Reject. A lone OK stays AcceptRole.
        if (i == texts.size() - 1 && texts.size() > 1)
            role = QMessageBox::RejectRole;
        else if (i > 0)
            role = QMessageBox::NoRole;
        buttons << box->addButton(texts[i], role);
    }
    // The call counts buttons from 1 and the list from 0. An out-of-range number is clamped: with
    // three buttons 0 selects the first and 5 the third.
    int def = qBound(1, call.defaultButton, static_cast<int>(buttons.size()));
    box->setDefaultButton(qobject_cast<QPushButton *>(buttons[def - 1]));
    // Esc and the close box count as the last button, so YesNo answers 2 and a lone OK answers 1.
    box->setEscapeButton(buttons.back());
    // A box sizes itself by its text; a short text would cut its title.
    // QMessageBox keeps no minimum width of its own, so a spacer across the
    // bottom of its grid holds it open.
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    // The title is measured in both fonts and the wider result counts; a title 100 pixels wide
    // asks for 260.
    const int titleWidth = std::max(QFontMetrics(titleFont).horizontalAdvance(call.title),
                                    box->fontMetrics().horizontalAdvance(call.title)) +
                           kTitleBarExtra;
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    return {std::move(box), buttons};
}

namespace {

int showQtMessageBox(const MessageBoxCall &call) {
    QtMessageBox built = buildQtMessageBox(call, QApplication::activeWindow());
    QMessageBox &box = *built.box;
    const QList<QAbstractButton *> &buttons = built.buttons;
    // A pending hourglass must not hide the question.
    bool cursor = QGuiApplication::overrideCursor() != nullptr;
    // Override cursors form a stack: the arrow goes on top of the hourglass, and the one restore
    // after exec brings the hourglass back. The flag keeps push and pop paired.
    if (cursor)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
    // With no clicked button found, indexOf gives -1 and the answer is the last button's number, 3
    // for YesNoCancel.
    int idx = static_cast<int>(buttons.indexOf(box.clickedButton()));
    return idx < 0 ? static_cast<int>(buttons.size()) : idx + 1;
}

} // namespace

void installQtRuntime() {
    setMessageBoxHandler(showQtMessageBox);
    // Each wait cursor set by the first hook stays on Qt's cursor stack until the second hook
    // takes it off, so the calls must balance.
    setPointerHooks({[] { QGuiApplication::setOverrideCursor(Qt::WaitCursor); },
                     [] { QGuiApplication::restoreOverrideCursor(); }});
    // Substitutes are tried in the order listed, and only where the named family is not installed.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                                QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei")});
    QFont::insertSubstitutions(QStringLiteral("宋体-18030"), {QStringLiteral("宋体")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("WenQuanYi Micro Hei")});
}

} // namespace rt
