#pragma once
// Working a window with the mouse, as a person does: a click lands on the
// middle of what is clicked, only when that point shows the control (inside
// the window, not covered by another control, not squeezed to nothing).
// Each function returns what stopped it ("" when the click went through).

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

namespace vtest {

// What keeps the point `at` of `w` from being clicked: the control hidden,
// the point outside the window, or another control drawn there.
inline QString unreachable(QWidget *w, const QPoint &at) {
    // A list's items lie on its viewport, which is named by the list.
    const bool inner = w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"));
    const QString name = inner && w->parentWidget() ? w->parentWidget()->objectName() : w->objectName();
    if (!w->isVisible())
        return QStringLiteral("%1 is not shown").arg(name);
    if (!w->rect().contains(at))
        return QStringLiteral("%1 has no room at the point clicked").arg(name);
    QWidget *top = w->window();
    const QPoint inTop = w->mapTo(top, at);
    if (!top->rect().contains(inTop))
        return QStringLiteral("%1 lies outside its window").arg(name);
    QWidget *hit = top->childAt(inTop);
    if (hit != w && !w->isAncestorOf(hit))
        return QStringLiteral("%1 is covered by %2").arg(name, hit ? hit->objectName() : QStringLiteral("nothing"));
    return {};
}

// Clicks the middle of a button.
inline QString mouseClickButton(QAbstractButton *b) {
    QApplication::processEvents();
    const QPoint at = b->rect().center();
    if (QString why = unreachable(b, at); !why.isEmpty())
        return why;
    if (!b->isEnabled())
        return QStringLiteral("%1 is disabled").arg(b->objectName());
    QTest::mouseClick(b, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    return {};
}

// Clicks the tab of a tab control's page.
inline QString mouseClickTab(QTabWidget *tabs, int index) {
    QApplication::processEvents();
    QTabBar *bar = tabs->tabBar();
    const QPoint at = bar->tabRect(index).center();
    if (QString why = unreachable(bar, at); !why.isEmpty())
        return why;
    QTest::mouseClick(bar, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    return tabs->currentIndex() == index ? QString() : QStringLiteral("tab %1 not chosen").arg(index);
}

// Every item of a shown list lies whole inside its visible area, unscrolled
// (the list is tall and wide enough for what it holds).
inline QString itemsInView(QListWidget *list) {
    QApplication::processEvents();
    if (!list->isVisible())
        return QStringLiteral("%1 is not shown").arg(list->objectName());
    const QRect view = list->viewport()->rect();
    for (int i = 0; i < list->count(); ++i) {
        const QRect r = list->visualItemRect(list->item(i));
        if (!view.contains(QRect(r.topLeft(), QSize(std::min(r.width(), view.width()), r.height()))))
            return QStringLiteral("%1 does not show its item %2 (%3 high for %4 items)")
                .arg(list->objectName(), list->item(i)->text())
                .arg(list->height())
                .arg(list->count());
    }
    return {};
}

// Clicks the middle of the item that reads `text`, on its visible rectangle.
inline QString mouseClickItem(QListWidget *list, const QString &text) {
    QApplication::processEvents();
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        return QStringLiteral("%1 has no item %2").arg(list->objectName(), text);
    list->scrollToItem(found[0]);
    const QRect r = list->visualItemRect(found[0]);
    const QPoint at(r.left() + std::min(r.width(), list->viewport()->width()) / 2, r.center().y());
    if (QString why = unreachable(list->viewport(), at); !why.isEmpty())
        return why;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    return {};
}

// A drive and folder picker worked by mouse: the drive button, the drive
// item, the folder button, the folder item.  Each list must show all its
// items when it opens.  Returns what went wrong, empty when nothing did.
inline QStringList mousePickFolder(QAbstractButton *driveButton, QListWidget *drives, const QString &drive,
                                   QAbstractButton *dirButton, QListWidget *dirs, const QString &folder) {
    QStringList faults;
    auto step = [&faults](const QString &why) {
        if (!why.isEmpty())
            faults << why;
        return why.isEmpty();
    };
    if (!step(mouseClickButton(driveButton)))
        return faults;
    step(itemsInView(drives));
    if (!step(mouseClickItem(drives, drive)))
        return faults;
    if (drives->isVisible())
        faults << QStringLiteral("%1 stays open after the choice").arg(drives->objectName());
    if (!step(mouseClickButton(dirButton)))
        return faults;
    step(itemsInView(dirs));
    if (!step(mouseClickItem(dirs, folder)))
        return faults;
    if (dirs->isVisible())
        faults << QStringLiteral("%1 stays open after the choice").arg(dirs->objectName());
    return faults;
}

} // namespace vtest
