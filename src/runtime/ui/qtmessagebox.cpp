#include "runtime/ui/qtmessagebox.h"

#include "runtime/messagebox.h"
#include "runtime/pointer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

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

int showQtMessageBox(const MessageBoxCall &call) {
    QMessageBox box(qtIcon(call.icon), call.title, call.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QStringList texts = buttonTexts(call.buttons);
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < texts.size(); ++i) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (i == texts.size() - 1 && texts.size() > 1)
            role = QMessageBox::RejectRole;
        else if (i > 0)
            role = QMessageBox::NoRole;
        buttons << box.addButton(texts[i], role);
    }
    int def = qBound(1, call.defaultButton, static_cast<int>(buttons.size()));
    box.setDefaultButton(qobject_cast<QPushButton *>(buttons[def - 1]));
    box.setEscapeButton(buttons.back());
    // A pending hourglass must not hide the question.
    bool cursor = QGuiApplication::overrideCursor() != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (cursor)
        QGuiApplication::restoreOverrideCursor();
    int idx = static_cast<int>(buttons.indexOf(box.clickedButton()));
    return idx < 0 ? static_cast<int>(buttons.size()) : idx + 1;
}

} // namespace

void installQtRuntime() {
    setMessageBoxHandler(showQtMessageBox);
    setPointerHooks({[] { QGuiApplication::setOverrideCursor(Qt::WaitCursor); },
                     [] { QGuiApplication::restoreOverrideCursor(); }});
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                                QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei")});
    QFont::insertSubstitutions(QStringLiteral("宋体-18030"), {QStringLiteral("宋体")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("WenQuanYi Micro Hei")});
}

} // namespace rt
