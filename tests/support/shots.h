#pragma once
// What the programs that drive windows by hand for looking at by eye
// (tests/*/*_run.cpp, *_shots.cpp) share: letting the event loop run,
// reporting a check as "ok  …"/"FAIL …" and counting the failures (the
// program's exit status), picturing a window, a query's rows as text, and
// clicking the tick of a list row as the user does.  Not part of the test
// run.

#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/datawindow.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlRecord>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace vtest {

// Checks that failed so far.
inline int g_failures = 0;

// Lets the event loop run for ms milliseconds.
inline void settle(int ms = 300) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

inline void check(bool ok, const char *what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        ++g_failures;
}

inline void check(bool ok, const QString &what) { check(ok, what.toUtf8().constData()); }

// Pictures the widget into the file once the events have settled.
inline void shoot(QWidget *w, const QString &file) {
    settle();
    check(w->grab().save(file), QStringLiteral("picture ") + file);
}

// The rows of a query on sqlca, a line each, the fields joined by "|".
inline QString dump(const QString &sql) {
    QStringList rows;
    sqlca.select(sql, {}, [&](const QSqlRecord &rec) {
        QStringList f;
        for (int i = 0; i < rec.count(); ++i)
            f << rec.value(i).toString();
        rows << f.join(u'|');
        return true;
    });
    return rows.join(u'\n');
}

// Clicks the tick of a list row (1-based) as the user does: the box sits
// at the left of its cell.
inline void clickTick(rt::DataWindow *dw, int row) {
    QTableView *grid = dw->grid();
    const QModelIndex idx = dw->model()->index(row - 1, 0);
    grid->scrollTo(idx);
    const QRect r = grid->visualRect(idx);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 11, r.center().y()));
    settle(100);
}

// Message boxes are printed and answered with their first button ("yes" /
// "OK").
inline void printMessageBoxes() {
    rt::setMessageBoxHandler([](const rt::MessageBoxCall &c) {
        std::printf("     [%s] %s\n", qPrintable(c.title), qPrintable(c.text));
        return 1;
    });
}

// Pictures the modal notice that comes within the next moment (as the
// notice "打包完成!") into the file and closes it by its button.
inline void closeNoticeLater(const QString &file) {
    QTimer::singleShot(800, [file] {
        if (QWidget *notice = QApplication::activeModalWidget()) {
            shoot(notice, file);
            if (auto *ok = notice->findChild<QPushButton *>())
                ok->click();
            else if (auto *d = qobject_cast<QDialog *>(notice))
                d->accept();
        }
    });
}

} // namespace vtest
