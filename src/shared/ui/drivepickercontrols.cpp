#include "shared/ui/drivepickercontrols.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <QSignalBlocker>

namespace vemb {
namespace {

int selectedRow(const QListWidget *list) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            return i;
    return -1;
}

// The height a list needs to show all its items without scrolling.
int itemsHeight(const QListWidget *list, bool horizontalBar) {
    int row = list->count() > 0 ? list->sizeHintForRow(0) : 0;
    if (row <= 0)
        row = list->fontMetrics().height() + 2;
    int h = row * list->count() + 2 * list->frameWidth() + 2;
    if (horizontalBar)
        h += list->horizontalScrollBar()->sizeHint().height();
    return h;
}

// Paths are longer than drive letters: a list grows to show its widest
// item, within the window, from the place the host gave it, and keeps the
// height the host gave it, inside the window.  The host's place may lie
// over other controls (a list that drops over its own button and the frames
// below it): the list is then raised above them.  Only when ending above
// the buttons and frames below its top still shows all its items, or at
// least a few rows, does it stop there, so that they stay in reach while it
// is open.
void fitToItems(QListWidget *list, const QRect &home) {
    QWidget *area = list->parentWidget();
    if (!area)
        return;
    constexpr int margin = 4;
    constexpr int fewRows = 5;
    const int needed = list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                       list->verticalScrollBar()->sizeHint().width() + margin;
    QRect r = home;
    if (needed > r.width()) {
        r.setWidth(std::min(needed, area->width() - 2 * margin));
        if (r.right() > area->width() - margin)
            r.moveRight(area->width() - margin);
        if (r.left() < margin)
            r.moveLeft(margin);
    }
    const bool horizontalBar = needed > r.width();
    const int full = itemsHeight(list, horizontalBar);
    const int rowHeight = list->count() > 0 ? std::max(1, list->sizeHintForRow(0)) : list->fontMetrics().height();
    int wanted = home.height();
    // Up from the window's bottom edge when the place runs below it.
    const int windowBottom = area->height() - margin;
    if (r.top() + wanted - 1 > windowBottom)
        r.moveTop(std::max(margin, windowBottom - wanted + 1));
    wanted = std::min(wanted, windowBottom - r.top() + 1);

    int clear = windowBottom;
    for (QWidget *w : area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w == list || !w->isVisibleTo(area) || !(qobject_cast<QAbstractButton *>(w) || qobject_cast<QGroupBox *>(w)))
            continue;
        const QRect g = w->geometry();
        if (g.top() > r.top() && g.left() <= r.right() && g.right() >= r.left())
            clear = std::min(clear, g.top() - margin);
    }
    const int floor = std::min({wanted, full, fewRows * rowHeight + 2 * list->frameWidth()});
    int height = wanted;
    if (clear - r.top() + 1 >= floor)
        height = std::min(wanted, clear - r.top() + 1);
    r.setHeight(height);
    list->setGeometry(r);
    list->raise();
}

} // namespace

DrivePickerControls::DrivePickerControls(QPushButton *driveButton, QListWidget *driveList,
                                         QPushButton *dirButton, QListWidget *dirList,
                                         QLineEdit *pathField, std::shared_ptr<PickerRoot> root,
                                         QObject *parent)
    : QObject(parent ? parent : static_cast<QObject *>(driveButton->window())),
      m_picker(std::move(root)),
      m_driveButton(driveButton),
      m_driveList(driveList),
      m_dirButton(dirButton),
      m_dirList(dirList),
      m_pathField(pathField) {
    m_driveList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dirList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_driveList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_dirList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_driveList->hide();
    m_dirList->hide();
    m_driveRect = m_driveList->geometry();
    m_dirRect = m_dirList->geometry();

    connect(m_driveButton, &QPushButton::clicked, this, &DrivePickerControls::openDriveList);
    connect(m_dirButton, &QPushButton::clicked, this, &DrivePickerControls::openDirectoryList);
    connect(m_driveList, &QListWidget::itemSelectionChanged, this,
            [this] { takeDrive(selectedRow(m_driveList)); });
    connect(m_dirList, &QListWidget::itemSelectionChanged, this,
            [this] { takeDirectory(selectedRow(m_dirList)); });
}

QString DrivePickerControls::path() const { return m_pathField->text(); }

void DrivePickerControls::setPath(const QString &path) {
    m_pathField->setText(path);
    m_pathField->setToolTip(path);
    m_pathField->setCursorPosition(0);
}

void DrivePickerControls::syncLists() {
    m_driveList->setVisible(m_picker.shown() == DrivePicker::Shown::Drives);
    m_dirList->setVisible(m_picker.shown() == DrivePicker::Shown::Directories);
    if (m_driveList->isVisible())
        m_driveList->raise();
    if (m_dirList->isVisible())
        m_dirList->raise();
}

void DrivePickerControls::openDriveList() {
    m_picker.openDriveList();
    syncLists();
    {
        QSignalBlocker block(m_driveList);
        m_driveList->clear();
        for (const Drive &d : m_picker.drives()) {
            auto *item = new QListWidgetItem(driveItemText(d), m_driveList);
            if (!d.name.isEmpty())
                item->setToolTip(d.name);
        }
        m_driveList->clearSelection();
    }
    fitToItems(m_driveList, m_driveRect);
    emit driveListOpened();
}

void DrivePickerControls::takeDrive(int row) {
    m_dirButton->setEnabled(true);
    QString dir = m_picker.chooseDrive(row);
    if (row >= 0 && m_picker.drive())
        emit driveChosen(*m_picker.drive());
    syncLists();
    setPath(dir);
}

void DrivePickerControls::openDirectoryList() {
    {
        QSignalBlocker block(m_dirList);
        m_dirList->clear();
    }
    m_driveList->hide();
    emit aboutToListDirectories();
    m_picker.openDirectoryList();
    {
        QSignalBlocker block(m_dirList);
        for (const QString &name : m_picker.directories())
            new QListWidgetItem(directoryItemText(name), m_dirList);
        m_dirList->clearSelection();
    }
    fitToItems(m_dirList, m_dirRect);
    syncLists();
}

void DrivePickerControls::takeDirectory(int row) {
    std::optional<QString> path = m_picker.chooseDirectory(row);
    syncLists();
    if (!path)
        return;
    setPath(*path);
    emit directoryChosen(*path);
}

} // namespace vemb
