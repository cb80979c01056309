#pragma once
// The main menu on the frame: the menu bar, its drop-down menus and the
// toolbar.  Each top-level item is one action, shared by the menu bar and
// the toolbar, so showing or hiding it switches its toolbar button too.

#include "app/mainmenu.h"

#include <QHash>
#include <QObject>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;

class m_main : public QObject {
    Q_OBJECT
public:
    // Builds the menu and the toolbar on the frame.
    explicit m_main(QMainWindow *frame);

    // The item (or separator) of that name, e.g. "m_glrz", "m_5", "m_-4".
    QAction *item(const QString &name) const;
    // The drop-down menu of a sub-menu holder; nullptr for the others.
    QMenu *subMenu(const QString &name) const;
    // The toolbar button of a top-level item.
    QToolButton *toolbarButton(const QString &name) const;
    QToolBar *toolbar() const { return m_toolbar; }

signals:
    // An item with a command was chosen, from the menu or the toolbar.
    void chosen(const vemb::MenuItemDef *item);

private:
    QAction *addCommand(QMenu *menu, const vemb::MenuItemDef &def);

    QMainWindow *m_frame;
    QToolBar *m_toolbar;
    QHash<QString, QAction *> m_items;
    QHash<QString, QMenu *> m_menus;
};
