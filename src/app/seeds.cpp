/*
 * Builds in memory the rows that a fresh database starts with. seedTables assembles one SeedTable
 * per database table from the constant arrays and from rows written in place, and loadSeedRows in
 * provision.cpp inserts them in the order of the vector. Cells are strings matched to the column
 * names by position, and a null QString, as opposed to an empty one, ends up as SQL null. Because
 * tables that already have rows are skipped there, a change to these rows does not reach a
 * database that is already filled.
 */
#include "app/seeds.h"

namespace vemb::seeds {
namespace {

// The province-level divisions with their public two-digit codes.
const char *const kProvinces[][2] = {
    {"11", "北京市"},       {"12", "天津市"},       {"13", "河北省"},
    {"14", "山西省"},       {"15", "内蒙古自治区"}, {"21", "辽宁省"},
    {"22", "吉林省"},       {"23", "黑龙江省"},     {"31", "上海市"},
    {"32", "江苏省"},       {"33", "浙江省"},       {"34", "安徽省"},
    {"35", "福建省"},       {"36", "江西省"},       {"37", "山东省"},
    {"41", "河南省"},       {"42", "湖北省"},       {"43", "湖南省"},
    {"44", "广东省"},       {"45", "广西壮族自治区"}, {"46", "海南省"},
    {"50", "重庆市"},       {"51", "四川省"},       {"52", "贵州省"},
    {"53", "云南省"},       {"54", "西藏自治区"},   {"61", "陕西省"},
    {"62", "甘肃省"},       {"63", "青海省"},       {"64", "宁夏回族自治区"},
    {"65", "新疆维吾尔自治区"}, {"71", "台湾省"},   {"81", "香港特别行政区"},
    {"82", "澳门特别行政区"},
};

// Coded fields of the code lists.  Until the upper level's code-table
// package replaces zdxx, each gets two sample items, marked as samples.
const char *const kSampleFields[] = {
    "item_1",    "item_2",      "item_16",   "item_21",   "item_32",    "item_32_1",
    "item_33",   "item_46",     "item_47",   "item_51",   "item_53",    "item_62",
    "item_123",  "item_125_1",  "item_161",  "item_183",  "item_184",   "item_198",
    "item_201",  "item_210",    "item_300",  "item_304",  "item_cglb",  "patent_st",
    "zlxxxcy",   "zhjlbc",      "yfryzt",    "gjkjjhfl",  "gjkjjh_135",
};

// Each entry gives window name, title and help text, in the column order of window_h_t below. Long
// texts are split into adjacent literals that the compiler joins, so a comma between two pieces
// would make them separate fields, and a missing comma between fields would merge them.
const char *const kHelp[][3] = {
    {"w_main", "科技成果登记系统",
     "在菜单中选择要做的工作。第一次使用时请先在“用户管理”中完成用户注册。"},
    {"w_glrz", "用户注册",
     "登记本单位的属性；管理机构还要在“下属单位列表”中登记下属单位。单位代码为三位。"},
    {"w_sjdr", "数据导入", "选择上报文件，装入后检查重复成果，再存盘。"},
    {"w_sjdr_copy", "数据导入", "选择上报文件，装入后检查重复成果，再存盘。"},
    {"w_sjdc", "数据导出", "勾选要导出的成果，选择导出目录后导出，生成上报文件。"},
    {"w_query_sjdc", "按查询条件导出数据",
     "导出数据查询中勾选并符合查询条件的成果：选择导出目录后按“生成上报文件”生成上报文件；管理机构还可按“生成数据库文件”"
     "生成文本文件和dBASE文件。"},
    {"w_rename", "上报文件改名",
     "选择要改名的上报文件（cgsbqy.zip，或cgsb加单位代码的.zip、.arj文件），输入改后的三位代码（字母或数字）后按“改名”，"
     "在原文件旁生成cgsb加新代码的.zip文件，原文件不变。改名只改变上报文件和其中各文件的名字，文件中各条记录的单位代码保持原样。"},
    {"w_ini", "系统初始化",
     "初始化将清空全部成果数据、导出记录和单位库，本单位信息、口令、帮助信息和代码表保留。请先备份数据库。"},
    {"w_sjbf", "数据备份", "选择备份目录后按“备份数据库”，数据库复制为该目录中的 vemb10.db。"},
    {"w_sjhf", "数据恢复", "选择备份的 vemb10.db 文件后按“数据库恢复”，当前数据库将被备份中的数据替换。"},
    {"w_sjhf1", "数据恢复", "选择备份文件后按“数据库恢复”。"},
    {"w_sjhf2", "数据恢复", "选择备份所在目录后按“数据库恢复”。"},
};

} // namespace

// Every call builds a new vector and hands it over by value, so callers may keep or change it
// without affecting others.
std::vector<SeedTable> seedTables() {
    std::vector<SeedTable> out;

    // A list is identified by zddm and its items by xxdm, so all the code lists share this one
    // table. Every row needs four cells in this column order.
    SeedTable zdxx{QStringLiteral("zdxx"),
                   {QStringLiteral("zddm"), QStringLiteral("xxdm"), QStringLiteral("xxmc"),
                    QStringLiteral("sort")},
                   {}};
    // These two items carry real meanings and are not marked as samples, unlike the rows that
    // follow.
    zdxx.rows.push_back({QStringLiteral("unit_level"), QStringLiteral("1"), QStringLiteral("管理机构"),
                         QStringLiteral("01")});
    zdxx.rows.push_back({QStringLiteral("unit_level"), QStringLiteral("2"),
                         QStringLiteral("成果完成单位"), QStringLiteral("02")});
    // item_126 has its own four samples with two-digit codes. It is absent from kSampleFields;
    // adding it there would mix in a second set with the codes 1 and 2.
    const char *const topics[][2] = {{"01", "示例：国家计划"},
                                     {"02", "示例：省级计划"},
                                     {"03", "示例：市级计划"},
                                     {"04", "示例：其他来源"}};
    int n = 0;
    // The counter is raised before use and padded to two digits with zeros, so the four rows get
    // "01" to "04". The padding keeps text order equal to number order: a tenth row would get
    // "10", which sorts after "09".
    for (const auto &t : topics)
        zdxx.rows.push_back({QStringLiteral("item_126"), QString::fromUtf8(t[0]), QString::fromUtf8(t[1]),
                             QStringLiteral("%1").arg(++n, 2, 10, QLatin1Char('0'))});
    // Two rows for each of the 29 fields, 58 in all; with the two unit levels and the four topics,
    // zdxx holds 64 rows.
    for (const char *field : kSampleFields) {
        zdxx.rows.push_back({QString::fromLatin1(field), QStringLiteral("1"), QStringLiteral("示例代码一"),
                             QStringLiteral("01")});
        zdxx.rows.push_back({QString::fromLatin1(field), QStringLiteral("2"), QStringLiteral("示例代码二"),
                             QStringLiteral("02")});
    }
    // This stores a copy, so rows added to zdxx after this point would not be loaded.
    out.push_back(zdxx);

    SeedTable province{QStringLiteral("province"),
                       {QStringLiteral("province_id"), QStringLiteral("province_name")},
                       {}};
    // The codes stay text here; loadSeedRows turns them into numbers if the schema declares the
    // column as an integer.
    for (const auto &p : kProvinces)
        province.rows.push_back({QString::fromUtf8(p[0]), QString::fromUtf8(p[1])});
    out.push_back(province);

    out.push_back({QStringLiteral("lsbw"),
                   {QStringLiteral("bwdm"), QStringLiteral("bwmc")},
                   {{QStringLiteral("001"), QStringLiteral("示例：部委一")},
                    {QStringLiteral("002"), QStringLiteral("示例：部委二")}}});

    // A two-level tree in flat rows. The child "0101" names its parent "01" in dm1, while the top
    // row has no parent and leaves dm1 null. endlevel is 0 on the row that has a child and 1 on
    // the leaf.
    out.push_back({QStringLiteral("gxjs"),
                   {QStringLiteral("level"), QStringLiteral("xxdm"), QStringLiteral("xxmc"),
                    QStringLiteral("dm1"), QStringLiteral("endlevel")},
                   {{QStringLiteral("1"), QStringLiteral("01"), QStringLiteral("示例：高新技术领域"),
                     QString(), QStringLiteral("0")},
                    {QStringLiteral("2"), QStringLiteral("0101"), QStringLiteral("示例：高新技术子领域"),
                     QStringLiteral("01"), QStringLiteral("1")}}});

    // Both trees get the same sample rows. Unlike in gxjs, a row here carries the whole path
    // including its own code: the top row "A" has dm1 = A, and its child "A1" has dm1 = A and dm2
    // = A1. Levels below the row's own stay null, so dm3 is null in both.
    for (const char *tree : {"ztflh", "xkfl"}) {
        out.push_back({QString::fromLatin1(tree),
                       {QStringLiteral("level"), QStringLiteral("xxdm"), QStringLiteral("xxmc"),
                        QStringLiteral("dm1"), QStringLiteral("dm2"), QStringLiteral("dm3"),
                        QStringLiteral("endlevel")},
                       {{QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("示例：一级分类"),
                         QStringLiteral("A"), QString(), QString(), QStringLiteral("0")},
                        {QStringLiteral("2"), QStringLiteral("A1"), QStringLiteral("示例：二级分类"),
                         QStringLiteral("A"), QStringLiteral("A1"), QString(), QStringLiteral("1")}}});
    }

    // Window names are plain ASCII and are read as Latin-1; titles and texts hold Chinese and must
    // be read as UTF-8.
    SeedTable help{QStringLiteral("window_h_t"),
                   {QStringLiteral("windowname"), QStringLiteral("title"), QStringLiteral("help")},
                   {}};
    for (const auto &h : kHelp)
        help.rows.push_back({QString::fromLatin1(h[0]), QString::fromUtf8(h[1]), QString::fromUtf8(h[2])});
    out.push_back(help);

    return out;
}

} // namespace vemb::seeds
