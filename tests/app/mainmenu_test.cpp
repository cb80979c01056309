// The main menu's tree and the frame's decision table, without widgets.

#include "app/mainmenu.h"
#include "support/fixtures.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using vemb::MenuColumn;

// Entries are compared by position, so the order of the top-level menu is part of what is checked,
// not just its content.
TEST(MainMenu, TopLevelItemsCarryTheirTextsMicroHelpAndToolbarTexts) {
    struct Row {
        const char *name, *text, *microHelp, *toolbar;
    };
    // The four columns are separate values and must not be derived from one another: m_glrz reads
    // 用户管理 in the menu but 用户注册 on the toolbar, m_cx shortens to 查询 there, and m_help has 查询 as
    // its micro help.
    const Row expected[] = {
        {"m_glrz", "用户管理", "用户管理", "用户注册"}, {"m_sjcl", "数据处理", "数据处理", "数据处理"},
        {"m_sjdr", "数据导入", "数据导入", "数据导入"}, {"m_sjdc", "数据导出", "数据导出", "数据导出"},
        {"m_cx", "数据查询", "数据查询", "查询"},       {"m_bbtj", "年度统计", "年度统计", "年度统计"},
        {"m_xtwh", "系统维护", "系统维护", "系统维护"}, {"m_help", "帮助", "查询", "帮助"},
        {"m_exit", "退出", "退出", "退出"},
    };
    const auto &menu = vemb::mainMenu();
    // Has to be fatal: the loop runs to menu.size() and would read past the end of expected if the
    // menu were longer.
    ASSERT_EQ(menu.size(), std::size(expected));
    for (size_t i = 0; i < menu.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(menu[i].name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(menu[i].text, QString::fromUtf8(expected[i].text));
        EXPECT_EQ(menu[i].microHelp, QString::fromUtf8(expected[i].microHelp));
        EXPECT_EQ(menu[i].toolbarText, QString::fromUtf8(expected[i].toolbar));
        EXPECT_TRUE(menu[i].visible);
    }
}

TEST(MainMenu, SubMenusListTheirItemsInOrderWithTheirWindows) {
    struct Sub {
        const char *name, *text, *window;
    };
    struct Holder {
        const char *name;
        std::vector<Sub> items;
    };
    // An empty window marks two kinds of entry: separators, whose text is "-", and entries that
    // run a command without naming a window, such as m_9.
    const Holder holders[] = {
        {"m_glrz",
         {{"m_6", "用户注册", "w_glrz"},
          {"m_5", "导入用户注册信息", "w_jgmdr"},
          {"m_导出用户注册信息", "导出用户注册信息", "w_gljgdc"}}},
        {"m_sjcl", {{"m_sjcl_outcome", "科技成果", "w_sjcl"}, {"m_sjcl_unit", "单位信息", "w_unit"}}},
        {"m_xtwh",
         {{"m_csh", "初始化", "w_ini"},
          {"m_-4", "-", ""},
          {"m_9", "建立单位库", ""},
          {"m_-3", "-", ""},
          {"m_sjbf", "数据备份", "w_pwinput1"},
          {"m_1", "数据恢复", "w_pwinput"},
          {"m_-1", "-", ""},
          {"m_4", "上报文件改名", "w_rename"},
          {"m_-", "-", ""},
          {"m_2", "数据整理", "w_sjzl"},
          {"m_清理数据库日志", "清理数据库日志", ""},
          {"m_-2", "-", ""},
          {"m_7", "更新代码表", "w_syst_import"},
          {"m_8", "定义课题来源二级分类", "w_dfjhxx"},
          {"m_-0", "-", ""},
          {"m_删除空记录", "删除空记录", ""},
          {"m_", "设置帮助信息", "w_help_input"}}},
    };
    for (const Holder &h : holders) {
        const vemb::MenuItemDef *holder = vemb::findMenuItem(QString::fromUtf8(h.name));
        // Stops the test on an unknown name, since the next lines dereference the pointer.
        ASSERT_TRUE(holder) << h.name;
        // A holder only opens its submenu, so it carries no command of its own.
        EXPECT_EQ(holder->command, vemb::MenuCommand::None);
        ASSERT_EQ(holder->items.size(), h.items.size()) << h.name;
        for (size_t i = 0; i < h.items.size(); ++i) {
            const auto &d = holder->items[i];
            SCOPED_TRACE(h.items[i].name);
            EXPECT_EQ(d.name, QString::fromUtf8(h.items[i].name));
            EXPECT_EQ(d.text, QString::fromUtf8(h.items[i].text));
            EXPECT_EQ(d.window, QString::fromUtf8(h.items[i].window));
            EXPECT_TRUE(d.microHelp.isEmpty());
            // In these three submenus m_ (设置帮助信息) is the one entry that starts hidden.
            EXPECT_EQ(d.visible, d.name != QStringLiteral("m_"));
            // Checks both directions at once: a separator has no command, and an entry without a
            // command must be a separator. A new entry left at None therefore fails here.
            EXPECT_EQ(d.command == vemb::MenuCommand::None, d.isSeparator());
        }
    }
    // These three have no window to tell them apart, so each needs its own command. The lookup
    // also shows that findMenuItem reaches entries inside submenus, not only the top level.
    EXPECT_EQ(vemb::findMenuItem(QStringLiteral("m_9"))->command, vemb::MenuCommand::BuildUnitTable);
    EXPECT_EQ(vemb::findMenuItem(QStringLiteral("m_清理数据库日志"))->command, vemb::MenuCommand::CleanLog);
    EXPECT_EQ(vemb::findMenuItem(QStringLiteral("m_删除空记录"))->command, vemb::MenuCommand::DeleteEmpty);
}

TEST(MenuRules, ColumnFollowsTheRowCountAndOnlyUserTypeOneIsAnAgency) {
    struct Case {
        long rows;
        // nullopt stands for a null user type and is kept apart from the empty string, although
        // both lead to OtherUserType once a row exists.
        std::optional<QString> userType;
        MenuColumn column;
    };
    // The row count is decided first: with 0 rows even user type "1" gives NotRegistered. With any
    // other count, 2 and -1 included, only the type matters.
    const Case cases[] = {
        {0, QStringLiteral("1"), MenuColumn::NotRegistered},
        {0, std::nullopt, MenuColumn::NotRegistered},
        {1, QStringLiteral("1"), MenuColumn::Agency},
        {1, QStringLiteral("2"), MenuColumn::OtherUserType},
        {1, std::nullopt, MenuColumn::OtherUserType},
        {1, QStringLiteral(""), MenuColumn::OtherUserType},
        {1, QStringLiteral("3"), MenuColumn::OtherUserType},
        {-1, QStringLiteral("1"), MenuColumn::Agency},   // a failed read counts as registered
        {-1, std::nullopt, MenuColumn::OtherUserType},
        {2, QStringLiteral("1"), MenuColumn::Agency},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vemb::menuColumn(c.rows, vemb::ownUnitLevel(c.userType)), c.column)
            << c.rows << " " << qPrintable(c.userType.value_or(QStringLiteral("<null>")));
}

// Each flag string is read by column index. For m_sjcl_unit, "-yn" means no setting at all for an
// unregistered user, a setting that shows it for an agency, and one that hides it for the other
// user types.
TEST(MenuRules, TheThreeColumnsOfTheDecisionTable) {
    // 'y' shown, 'n' hidden, '-' left alone; columns: not registered, agency, other.
    struct Row {
        const char *item;
        const char *flags;
    };
    const Row table[] = {
        {"m_glrz", "yyy"},     {"m_5", "nyn"},  {"m_导出用户注册信息", "nyn"}, {"m_sjcl", "nyy"},
        {"m_sjcl_unit", "-yn"}, {"m_sjdr", "nyy"}, {"m_sjdc", "nyy"},           {"m_cx", "nyy"},
        {"m_bbtj", "nyn"},     {"m_xtwh", "nyy"}, {"m_9", "-yn"},              {"m_-3", "-yn"},
        {"m_-1", "-yn"},       {"m_4", "-yn"},  {"m_8", "-yn"},               {"m_help", "yyy"},
        {"m_exit", "yyy"},
    };
    // The order must match the character positions in flags, because c indexes both.
    const MenuColumn columns[] = {MenuColumn::NotRegistered, MenuColumn::Agency, MenuColumn::OtherUserType};
    for (int c = 0; c < 3; ++c) {
        std::vector<vemb::MenuSetting> settings = vemb::menuRules(columns[c]);
        QStringList named;
        for (const auto &s : settings)
            named << s.item;
        for (const Row &r : table) {
            SCOPED_TRACE(std::string(r.item) + " column " + std::to_string(c));
            const QString item = QString::fromUtf8(r.item);
            auto it = std::find_if(settings.begin(), settings.end(), [&](const auto &s) { return s.item == item; });
            if (r.flags[c] == '-') {
                // "Left alone" means the item is absent from the settings; a setting that repeats
                // the current state would not pass. The continue also keeps the end iterator from
                // being dereferenced below.
                EXPECT_EQ(it, settings.end());
                continue;
            }
            ASSERT_NE(it, settings.end());
            EXPECT_EQ(it->visible, r.flags[c] == 'y');
        }
        // The rules name nothing else: 用户注册, 科技成果, the other 系统维护
        // entries and 设置帮助信息 keep their own state.
        for (const char *untouched : {"m_6", "m_sjcl_outcome", "m_csh", "m_-4", "m_sjbf", "m_1", "m_-", "m_2",
                                      "m_清理数据库日志", "m_-2", "m_7", "m_-0", "m_删除空记录", "m_"})
            EXPECT_FALSE(named.contains(QString::fromUtf8(untouched))) << untouched;
        // Each rule must name an item that exists in the menu tree, so a misspelt name in the
        // rules is caught here.
        for (const auto &s : settings)
            EXPECT_TRUE(vemb::findMenuItem(s.item)) << qPrintable(s.item);
    }
}

// An empty result means the registration is not opened. With a null user type, frame parameter "1"
// is passed on and every other tested value, null and "x" included, becomes "2". An empty user
// type is not null, so it opens nothing.
TEST(MenuRules, FirstStartOpensTheRegistrationOnlyWhileTheUserTypeIsNull) {
    struct Case {
        std::optional<QString> userType, frameParm, expected;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("1"), QStringLiteral("1")},
        {std::nullopt, QStringLiteral("2"), QStringLiteral("2")},
        {std::nullopt, QStringLiteral(""), QStringLiteral("2")},
        {std::nullopt, std::nullopt, QStringLiteral("2")},
        {std::nullopt, QStringLiteral("x"), QStringLiteral("2")},
        {QStringLiteral("1"), QStringLiteral("1"), std::nullopt},
        {QStringLiteral("2"), std::nullopt, std::nullopt},
        {QStringLiteral(""), QStringLiteral("1"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vemb::firstStartRegistrationParm(vemb::ownUnitLevel(c.userType), c.frameParm), c.expected);
}

// Walks through the three kinds of result that menuColumn has to tell apart: no row, a row, and a
// read that failed.
TEST(MenuRules, RegistrationRowsAreCountedFromTheOwnUnitTable) {
    vtest::TempInstallation inst;
    ASSERT_TRUE(inst.ok());
    EXPECT_EQ(vemb::registrationRowCount(sqlca), 0);
    inst.exec(QStringLiteral("insert into userid (unit_code, unit_level) values ('110', '1')"));
    EXPECT_EQ(vemb::registrationRowCount(sqlca), 1);
    // Without the table the count cannot be read, which must come back as -1 and not as 0; 0 would
    // put a registered user into the NotRegistered column.
    inst.exec(QStringLiteral("drop table userid"));
    EXPECT_EQ(vemb::registrationRowCount(sqlca), -1);
}

} // namespace
