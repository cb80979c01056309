/*
 * Counts the controls of one shown window that can take the cursor, then shows a new window for
 * each position in that count and destroys it with the cursor in the control there. Controls are
 * matched between windows by position alone, so the maker must give the same controls in the same
 * order.
 */
#include "support/lifetime.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace vtest {

namespace {

// The controls the cursor can be put into, in the order of creation.
QList<QWidget *> cursorControls(QWidget *window) {
    QList<QWidget *> out;
    for (QWidget *c : window->findChildren<QWidget *>()) {
        if (!c->isVisibleTo(window) || !c->isEnabled() || c->focusPolicy() == Qt::NoFocus)
            continue;
        if (qobject_cast<QLineEdit *>(c) || qobject_cast<QAbstractItemView *>(c) ||
            qobject_cast<QPlainTextEdit *>(c) || qobject_cast<QTextEdit *>(c) || qobject_cast<QComboBox *>(c))
            out.append(c);
    }
    return out;
}

void putCursorInto(QWidget *c) {
    c->setFocus(Qt::TabFocusReason);
    if (auto *e = qobject_cast<QLineEdit *>(c); e && !e->isReadOnly()) {
        e->insert(QStringLiteral("1"));
        e->setModified(true);
        return;
    }
    auto *v = qobject_cast<QAbstractItemView *>(c);
    if (!v || !v->model() || v->model()->rowCount() == 0)
        return;
    int col = 0;
    // Skips hidden columns: with 0 and 1 hidden, col ends at 2; with all hidden it equals the
    // column count, and the index below is invalid.
    if (auto *t = qobject_cast<QTableView *>(v))
        while (col < v->model()->columnCount() && t->isColumnHidden(col))
            ++col;
    const QModelIndex i = v->model()->index(0, col);
    if (!i.isValid())
        return;
    v->setCurrentIndex(i);
    if (v->model()->flags(i) & Qt::ItemIsEditable)
        v->edit(i);
}

std::unique_ptr<QWidget> showActive(const WindowMaker &make) {
    std::unique_ptr<QWidget> w = make();
    w->show();
    QApplication::setActiveWindow(w.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get())) << qPrintable(w->objectName());
    QApplication::processEvents();
    return w;
}

} // namespace

int destroyOnScreenFromEachControl(const WindowMaker &make) {
    // The counting window is a temporary, gone at the end of this statement, before the first
    // round shows its own.
    const int count = static_cast<int>(cursorControls(showActive(make).get()).size());
    for (int n = 0; n < count; ++n) {
        std::unique_ptr<QWidget> w = showActive(make);
        const QList<QWidget *> controls = cursorControls(w.get());
        if (n >= controls.size())
            break;
        SCOPED_TRACE(qPrintable(w->objectName() + u' ' + controls[n]->objectName()));
        putCursorInto(controls[n]);
        QApplication::processEvents();
        // Destroyed only after pending focus and editor events have run; the next pass handles
        // what the destruction posted, still under this control's trace.
        w.reset();
        QApplication::processEvents();
    }
    return count;
}

} // namespace vtest
