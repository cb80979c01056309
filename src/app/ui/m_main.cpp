/*
 * Turns the table from vemb::mainMenu() into the frame's menu bar, drop-down menus and toolbar. An
 * entry with sub-items becomes a menu; one without becomes a plain command. A chosen command
 * leaves through the signal chosen, which carries its table entry. The actions and menus are also
 * kept by name for the lookups.
 */
#include "app/ui/m_main.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

m_main::m_main(QMainWindow *frame) : QObject(frame), m_frame(frame) {
    setObjectName(QStringLiteral("m_main"));
    QMenuBar *bar = frame->menuBar();
    m_toolbar = new QToolBar(frame);
    m_toolbar->setObjectName(QStringLiteral("m_main_toolbar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolbar->setMovable(false);
    frame->addToolBar(Qt::TopToolBarArea, m_toolbar);

    for (const vemb::MenuItemDef &def : vemb::mainMenu()) {
        QAction *action = nullptr;
        if (!def.items.empty()) {
            auto *menu = new QMenu(def.text, bar);
            menu->setObjectName(def.name);
            for (const vemb::MenuItemDef &s : def.items)
                addCommand(menu, s);
            action = menu->menuAction();
            bar->addMenu(menu);
            m_menus.insert(def.name, menu);
        } else {
            action = new QAction(def.text, frame);
            const vemb::MenuItemDef *d = &def;
            // The lambda keeps the entry's address, not a copy, so the table must outlive this
            // object.
            connect(action, &QAction::triggered, this, [this, d] { emit chosen(d); });
            bar->addAction(action);
        }
        action->setObjectName(def.name);
        action->setStatusTip(def.microHelp);
        // The toolbar button shows this text, while the menu bar goes on showing def.text.
        action->setIconText(def.toolbarText);
        action->setVisible(def.visible);
        // This creates the button, so the widgetForAction lookup below has to come after it.
        m_toolbar->addAction(action);
        // The button of a sub-menu holder drops its menu down wherever it is
        // clicked.
        if (auto *b = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(action)); b && !def.items.empty())
            b->setPopupMode(QToolButton::InstantPopup);
        m_items.insert(def.name, action);
    }
}

QAction *m_main::addCommand(QMenu *menu, const vemb::MenuItemDef &def) {
    QAction *a = def.isSeparator() ? menu->addSeparator() : menu->addAction(def.text);
    a->setObjectName(def.name);
    a->setVisible(def.visible);
    if (!def.isSeparator()) {
        const vemb::MenuItemDef *d = &def;
        connect(a, &QAction::triggered, this, [this, d] { emit chosen(d); });
    }
    // A name that occurs twice keeps its last action here.
    m_items.insert(def.name, a);
    return a;
}

QAction *m_main::item(const QString &name) const { return m_items.value(name); }

QMenu *m_main::subMenu(const QString &name) const { return m_menus.value(name); }

// Gives nullptr for an unknown name and also for a command inside a drop-down, whose action was
// not added to the toolbar.
QToolButton *m_main::toolbarButton(const QString &name) const {
    QAction *a = item(name);
    return a ? qobject_cast<QToolButton *>(m_toolbar->widgetForAction(a)) : nullptr;
}
