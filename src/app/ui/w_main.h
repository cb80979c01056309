#pragma once
// The main frame: the menu and toolbar that reach every window of the
// system, with the rules that show each kind of unit only what it may use.
// The rules run when the frame opens, whenever it becomes active, and after
// every window it opened has closed.

#include "app/mainmenu.h"
#include "runtime/ui/windows.h"

#include <QMainWindow>

class m_main;
class w_wait;
namespace rt {
class Picture;
}

class w_main : public QMainWindow {
    Q_OBJECT
public:
    explicit w_main(rt::WindowParm parm = std::nullopt, QWidget *parent = nullptr);
    ~w_main() override;

    const rt::WindowParm &parm() const { return m_parm; }
    // The attached menu m_main.
    m_main *menuObject() const { return m_menu; }

    // The open step: the menu rules, then the first-start rule.
    void openStep();
    // The menu rules from the own-unit rows and the current user type.
    void applyMenuRules();
    // Runs an item's command as choosing it does.
    void choose(const vemb::MenuItemDef *item);
    void choose(const QString &itemName);

    QWidget *mdi_1;
    rt::Picture *p_1;

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void placeOnScreen();
    void layoutCover();
    void openWaitNotice();
    void closeWaitNotice();

    rt::WindowParm m_parm;
    m_main *m_menu;
    w_wait *m_wait = nullptr;
    bool m_opened = false;
};
