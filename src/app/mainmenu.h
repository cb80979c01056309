#pragma once
// The main menu m_main as data, and the frame's rules that show each kind of
// unit only what it may use.  Nothing here knows widgets: the frame builds
// its menu bar and toolbar from mainMenu() and applies menuRules().

#include "app/appcontext.h"
#include "runtime/transaction.h"

#include <QString>
#include <optional>
#include <vector>

namespace vemb {

enum class MenuCommand {
    None,            // a sub-menu holder or a separator
    OpenWindow,      // plain Open of `window`
    BuildUnitTable,  // 建立单位库
    CleanLog,        // 清理数据库日志
    DeleteEmpty,     // 删除空记录
    Help,            // the frame's help text
    Exit,            // disconnect and close the frame
};

struct MenuItemDef {
    QString name;          // m_glrz, m_5, m_-4 ...
    QString text;          // "-" makes a separator
    QString microHelp;     // status-bar text; empty for sub-items
    QString toolbarText;   // top-level items only
    bool visible = true;   // at creation
    MenuCommand command = MenuCommand::None;
    QString window;        // for OpenWindow
    std::vector<MenuItemDef> items;

    bool isSeparator() const { return text == QLatin1String("-"); }
};

// The nine top-level items with their sub-menus, in menu order.
const std::vector<MenuItemDef> &mainMenu();
// The item of that name anywhere in the tree; nullptr when there is none.
const MenuItemDef *findMenuItem(const QString &name);

// The three columns of the frame's decision table.
enum class MenuColumn { NotRegistered, Agency, OtherUserType };

// Count 0 is "not registered"; every other count (-1 on a failed read
// included) is registered.  Only a management agency is an agency.
MenuColumn menuColumn(long registrationRows, const std::optional<UnitLevel> &userType);

struct MenuSetting {
    QString item;
    bool visible;
};
// What the rules assign in a column.  Items the column does not name are
// left as they are.  For a top-level item the flag covers its toolbar
// button as well.
std::vector<MenuSetting> menuRules(MenuColumn column);
inline std::vector<MenuSetting> menuRules(long registrationRows, const std::optional<UnitLevel> &userType) {
    return menuRules(menuColumn(registrationRows, userType));
}

// The registration rows the rules read: the own-unit rows of d_userid.
// 0 when nothing is registered, -1 when the read fails.
long registrationRowCount(rt::Transaction &tr = sqlca);

// The first-start rule: while the kind of the own unit is unknown (user type
// null) the registration window opens with "1" when the login confirmed a
// management agency and "2" in every other case; otherwise nothing opens.
std::optional<QString> firstStartRegistrationParm(const std::optional<UnitLevel> &userType,
                                                  const std::optional<QString> &frameParm);

} // namespace vemb
