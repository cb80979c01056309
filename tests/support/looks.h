#pragma once
// How a control is drawn, for tests of what the user sees.

#include <QColor>
#include <QImage>
#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace vtest {

// The colour a field is drawn with inside its frame, near its right end
// (where no text stands).
inline QColor fieldBackground(QLineEdit *e) {
    const QImage img = e->grab().toImage();
    return img.pixelColor(img.width() - 6, img.height() / 2);
}

// The background an ordinary enabled field of the same size gets in the same
// window.
inline QColor enabledFieldBackground(QLineEdit *like) {
    QLineEdit ref(like->parentWidget());
    ref.setGeometry(like->geometry());
    ref.setFont(like->font());
    ref.show();
    return fieldBackground(&ref);
}

// What is wrong with where a shown list lies: outside its window, or over a
// button of the window (empty when nothing is).
inline QStringList listPlacementFaults(QWidget *list) {
    QStringList out;
    QWidget *area = list->parentWidget();
    const QRect g = list->geometry();
    if (!area->rect().contains(g))
        out << QStringLiteral("%1 reaches outside the window").arg(list->objectName());
    for (QAbstractButton *b : area->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
        if (b->isVisibleTo(area) && b->geometry().intersects(g))
            out << QStringLiteral("%1 covers %2").arg(list->objectName(), b->objectName());
    if (g.height() < 3 * list->fontMetrics().height())
        out << QStringLiteral("%1 is too low to show its items").arg(list->objectName());
    return out;
}

// Walks a drive and folder picker as a user does (the drive list, its first
// drive, the folder list, its first folder) and gathers where its lists
// lie wrong.  The drive source must give drives, the first with folders.
inline QStringList pickerPlacementFaults(QPushButton *driveButton, QListWidget *drives, QPushButton *dirButton,
                                         QListWidget *dirs) {
    QStringList out;
    driveButton->click();
    if (!drives->isVisible() || drives->count() == 0)
        return out << QStringLiteral("no drive list");
    out << listPlacementFaults(drives);
    drives->item(0)->setSelected(true);
    dirButton->click();
    if (!dirs->isVisible() || dirs->count() == 0)
        return out << QStringLiteral("no folder list");
    out << listPlacementFaults(dirs);
    dirs->item(0)->setSelected(true);
    return out;
}

} // namespace vtest
