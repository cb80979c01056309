/*
 * Holds the menu tree as static data and works out which of its items a unit may see. The tree is
 * built once, on first use, and searched by item name. For visibility, the registration row count
 * and the user type select a column, and that column of the rule table is turned into a list of
 * settings. Rules and tree are tied together only by the item names, so a renamed item has to be
 * renamed in both.
 */
#include "app/mainmenu.h"

#include "app/appcontext.h"
#include "datawindows/definitions.h"
#include "runtime/datastore.h"

namespace vemb {
namespace {

// Builds a top-level item, which alone carries micro-help and toolbar text. It either holds
// sub-items and keeps the command None, or has a command of its own and no sub-items.
MenuItemDef top(const char *name, const char *text, const char *microHelp, const char *toolbarText,
                MenuCommand cmd = MenuCommand::None, const char *window = "", std::vector<MenuItemDef> items = {}) {
    MenuItemDef d;
    d.name = QString::fromUtf8(name);
    d.text = QString::fromUtf8(text);
    d.microHelp = QString::fromUtf8(microHelp);
    d.toolbarText = QString::fromUtf8(toolbarText);
    d.command = cmd;
    d.window = QString::fromUtf8(window);
    d.items = std::move(items);
    return d;
}

// Micro-help and toolbar text stay empty here. The command defaults to OpenWindow, so a separator
// has to pass None explicitly.
MenuItemDef sub(const char *name, const char *text, MenuCommand cmd = MenuCommand::OpenWindow,
                const char *window = "") {
    MenuItemDef d;
    d.name = QString::fromUtf8(name);
    d.text = QString::fromUtf8(text);
    d.command = cmd;
    d.window = QString::fromUtf8(window);
    return d;
}

MenuItemDef open(const char *name, const char *text, const char *window) {
    return sub(name, text, MenuCommand::OpenWindow, window);
}

MenuItemDef separator(const char *name) { return sub(name, "-", MenuCommand::None); }

std::vector<MenuItemDef> buildMenu() {
    std::vector<MenuItemDef> m;
    m.push_back(top("m_glrz", "用户管理", "用户管理", "用户注册", MenuCommand::None, "",
                    {
                        open("m_6", "用户注册", "w_glrz"),
                        open("m_5", "导入用户注册信息", "w_jgmdr"),
                        open("m_导出用户注册信息", "导出用户注册信息", "w_gljgdc"),
                    }));
    m.push_back(top("m_sjcl", "数据处理", "数据处理", "数据处理", MenuCommand::None, "",
                    {
                        open("m_sjcl_outcome", "科技成果", "w_sjcl"),
                        open("m_sjcl_unit", "单位信息", "w_unit"),
                    }));
    m.push_back(top("m_sjdr", "数据导入", "数据导入", "数据导入", MenuCommand::OpenWindow, "w_sjdr_copy"));
    m.push_back(top("m_sjdc", "数据导出", "数据导出", "数据导出", MenuCommand::OpenWindow, "w_sjdc"));
    m.push_back(top("m_cx", "数据查询", "数据查询", "查询", MenuCommand::OpenWindow, "w_query"));
    m.push_back(top("m_bbtj", "年度统计", "年度统计", "年度统计", MenuCommand::OpenWindow, "w_tjbb"));

    // Built apart from the list because its visible flag must be changed before the item is copied
    // into the sub-menu.
    MenuItemDef helpInput = open("m_", "设置帮助信息", "w_help_input");
    helpInput.visible = false;   // nothing in the system shows it
    // Separators have names of their own too, since the rules hide some of them. Names must stay
    // unique in the whole tree, as a search stops at the first match.
    m.push_back(top("m_xtwh", "系统维护", "系统维护", "系统维护", MenuCommand::None, "",
                    {
                        open("m_csh", "初始化", "w_ini"),
                        separator("m_-4"),
                        sub("m_9", "建立单位库", MenuCommand::BuildUnitTable),
                        separator("m_-3"),
                        open("m_sjbf", "数据备份", "w_pwinput1"),
                        open("m_1", "数据恢复", "w_pwinput"),
                        separator("m_-1"),
                        open("m_4", "上报文件改名", "w_rename"),
                        separator("m_-"),
                        open("m_2", "数据整理", "w_sjzl"),
                        sub("m_清理数据库日志", "清理数据库日志", MenuCommand::CleanLog),
                        separator("m_-2"),
                        open("m_7", "更新代码表", "w_syst_import"),
                        open("m_8", "定义课题来源二级分类", "w_dfjhxx"),
                        separator("m_-0"),
                        sub("m_删除空记录", "删除空记录", MenuCommand::DeleteEmpty),
                        helpInput,
                    }));
    // The micro-help of 帮助 reads "查询".
    m.push_back(top("m_help", "帮助", "查询", "帮助", MenuCommand::Help));
    m.push_back(top("m_exit", "退出", "退出", "退出", MenuCommand::Exit));
    return m;
}

// Depth first: an item is compared before its sub-items, and those before its next sibling. The
// pointer refers into the vector passed in, so it is valid only as long as that vector is
// unchanged.
const MenuItemDef *findIn(const std::vector<MenuItemDef> &items, const QString &name) {
    for (const MenuItemDef &d : items) {
        if (d.name == name)
            return &d;
        if (const MenuItemDef *s = findIn(d.items, name))
            return s;
    }
    return nullptr;
}

} // namespace

const std::vector<MenuItemDef> &mainMenu() {
    // Constructed on the first call and constant afterwards, which keeps the pointers handed out
    // by findMenuItem valid until the program ends.
    static const std::vector<MenuItemDef> m = buildMenu();
    return m;
}

const MenuItemDef *findMenuItem(const QString &name) { return findIn(mainMenu(), name); }

MenuColumn menuColumn(long registrationRows, const std::optional<UnitLevel> &userType) {
    if (registrationRows == 0)
        return MenuColumn::NotRegistered;
    // A null user type compares unequal to ManagementAgency and so falls into OtherUserType.
    return userType == UnitLevel::ManagementAgency ? MenuColumn::Agency : MenuColumn::OtherUserType;
}

std::vector<MenuSetting> menuRules(MenuColumn column) {
    // Rows of the decision table: item, then the flag in each column; a
    // column without a flag leaves the item alone (its parent is hidden).
    struct Row {
        const char *item;
        std::optional<bool> notRegistered, agency, other;
    };
    // m_-3 and m_-1 follow the items beside them: with m_9 or m_4 hidden, leaving them visible
    // would put two separators next to each other. An unregistered unit sees only m_glrz, m_help
    // and m_exit at the top level.
    static const Row rows[] = {
        {"m_glrz", true, true, true},
        {"m_5", false, true, false},
        {"m_导出用户注册信息", false, true, false},
        {"m_sjcl", false, true, true},
        {"m_sjcl_unit", std::nullopt, true, false},
        {"m_sjdr", false, true, true},
        {"m_sjdc", false, true, true},
        {"m_cx", false, true, true},
        {"m_bbtj", false, true, false},
        {"m_xtwh", false, true, true},
        {"m_9", std::nullopt, true, false},
        {"m_-3", std::nullopt, true, false},
        {"m_-1", std::nullopt, true, false},
        {"m_4", std::nullopt, true, false},
        {"m_8", std::nullopt, true, false},
        {"m_help", true, true, true},
        {"m_exit", true, true, true},
    };
    std::vector<MenuSetting> out;
    for (const Row &r : rows) {
        const std::optional<bool> &flag = column == MenuColumn::NotRegistered ? r.notRegistered
                                          : column == MenuColumn::Agency      ? r.agency
                                                                              : r.other;
        // Tests whether a flag is present, not whether it is true; a false flag still produces a
        // setting that hides the item. NotRegistered yields 11 settings, the other two columns 17
        // each.
        if (flag)
            out.push_back({QString::fromUtf8(r.item), *flag});
    }
    return out;
}

long registrationRowCount(rt::Transaction &tr) {
    // Counts through the DataWindow definition, so the selection of own-unit rows lives in
    // d_userid and not here.
    rt::DataStore ds(dw::definitionRef(u"d_userid"));
    ds.SetTransObject(tr);
    return ds.Retrieve();
}

std::optional<QString> firstStartRegistrationParm(const std::optional<UnitLevel> &userType,
                                                  const std::optional<QString> &frameParm) {
    if (userType)
        return std::nullopt;
    // A null frameParm is unequal to "1" and therefore gives "2".
    return frameParm == QStringLiteral("1") ? QStringLiteral("1") : QStringLiteral("2");
}

} // namespace vemb
