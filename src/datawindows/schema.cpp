/*
 * Holds the database layout as data and answers from it: column lists, lookups by name, and the
 * create statements for each kind of database. buildTables turns short specs into table
 * definitions, some of them copied or cut from tables entered earlier in the same run. tables()
 * keeps the result for the life of the program, and table() and tableRef() search it, so the
 * pointers and references they hand out stay good. The statement builders work on one definition
 * at a time, and useConnectionTable reuses their text for a temporary table.
 */
#include "datawindows/schema.h"

#include <cstring>

// The tables of the local database.  Column order is part of the package
// formats: the full achievement record is carried in exactly this order,
// and new columns only ever join at the end of a table.

namespace dw {
namespace {

// The arguments follow the field order of ColumnDef, which is filled by position. The name is kept
// as a pointer, not as a copy, so pass a string literal or other text that lasts as long as the
// registry.
constexpr ColumnDef col(const char *name, ColType t, int width, int scale, bool notNull,
                        const char *label) {
    return ColumnDef{name, t, width, scale, notNull, label};
}

// The type part of a column, so that a table entry can say C(10) or DATE in place of three
// separate values. What width and scale mean depends on the type.
struct TypeSpec {
    ColType type;
    // The length for Char and the total number of digits for Numeric; 0 for the other types, whose
    // declared text has no size.
    int width;
    // Digits after the decimal point for Numeric, 0 elsewhere.
    int scale;
};
// C(30) is declared as char(30), or as varchar(30) on PostgreSQL.
constexpr TypeSpec C(int n) { return {ColType::Char, n, 0}; }
// p counts all digits and s those after the point: NUM(9,2) reaches 9999999.99, and NUM(5,0) holds
// whole numbers up to 99999.
constexpr TypeSpec NUM(int p, int s) { return {ColType::Numeric, p, s}; }
constexpr TypeSpec LV{ColType::LongVarchar, 0, 0};
constexpr TypeSpec INT{ColType::Integer, 0, 0};
constexpr TypeSpec DATE{ColType::Date, 0, 0};

// One column as written in the table lists below; columns() unpacks it into a ColumnDef. It is
// filled by position, so a change in the order of these fields would mean changing every entry.
struct Spec {
    const char *name;
    TypeSpec t;
    // Set on every primary-key column in the registry. SQLite would otherwise accept nulls in a
    // key that is not a single integer column, so a new key column needs it as well.
    bool notNull;
    const char *label;
};

// The result keeps the order of the list, and columnIndex, columnNames and the create statement
// all go by that order. Moving an entry therefore changes the table, not just its look here.
std::vector<ColumnDef> columns(std::initializer_list<Spec> specs) {
    std::vector<ColumnDef> out;
    out.reserve(specs.size());
    for (const Spec &s : specs)
        out.push_back(col(s.name, s.t.type, s.t.width, s.t.scale, s.notNull, s.label));
    return out;
}

// Each entry gives, in this order, the table's name, its columns, its primary key, its indexes
// and, for the seven achievement tables, a closing true. Empty braces mean no key or no index. Two
// places depend on the order of entries: vemb has to stay first, because staging tables further
// down copy it through t.front(), and unit has to stand directly before unit_ready, which copies
// it through t.back(). Keys and indexes refer to columns by name, so a renamed column has to be
// changed there too.
std::vector<TableDef> buildTables() {
    std::vector<TableDef> t;

    // ---- the seven achievement tables ----------------------------------

    // The achievement record.
    t.push_back({"vemb", columns({
        {"item_1", C(1), false, "成果密级"},
        {"item_110", C(1), false, "重大科技成果"},
        {"item_12", C(12), false, "中图分类号1"},
        {"item_12_1", C(12), false, "中图分类号2"},
        {"item_120", C(30), false, "地方（部门）登记号"},
        {"item_121", DATE, false, "登记日期"},
        {"item_123", C(2), false, "技术类别"},
        {"item_124_1", C(15), false, "所属高新技术类别"},
        {"item_125", C(15), false, "应用行业"},
        {"item_125_1", C(7), false, "成果属性"},
        {"item_126", C(50), false, "课题来源"},
        {"item_13", LV, false, "成果公报内容"},
        {"item_13_1", LV, false, "简要技术说明及应用前景"},
        {"item_13_2", LV, false, "创造性、新颖性和先进性（未用）"},
        {"item_13_3", LV, false, "成熟性、可应用性和技术缺陷（未用）"},
        {"item_14", C(200), false, "关键词"},
        {"item_16", C(1), false, "完成阶段"},
        {"item_2", C(1), false, "成果水平"},
        {"item_200", C(15), false, "社会经济目标"},
        {"item_210", C(1), false, "成果形式"},
        {"item_3", C(140), false, "成果名称"},
        {"item_33", C(1), false, "转让范围"},
        {"item_4", C(10), true, "QOMB系统登记号"},
        {"item_420", C(20), false, "单位法人代码"},
        {"item_8", C(22), false, "研究起止时间"},
        {"item_127", C(80), false, "课题立项编号"},
        {"item_201", C(1), false, "完成形式"},
        {"item_37", C(100), false, "详细通讯地址"},
        {"item_38", C(6), false, "邮政编码"},
        {"item_39", C(50), false, "电话（含区号）"},
        {"item_40", C(30), false, "传真（含区号）"},
        {"item_41", C(50), false, "联系人"},
        {"item_41_1", C(20), false, "课题来源二级分类"},
        {"item_41_2", C(50), false, "联系人电话"},
        {"item_41_3", C(2), false, "企业经济类型"},
        {"item_60", C(100), false, "单位网址"},
        {"item_61", C(80), false, "联系人e_mail"},
        {"item_62", C(1), false, "单位属性"},
        {"item_63", C(3), false, "隶属部委"},
        {"item_64", C(3), false, "单位所在省市"},
        {"item_9", C(140), false, "单位名称"},
        {"item_32", C(3), false, "应用状态"},
        {"item_32_1", C(10), false, "未应用或停用原因"},
        {"item_34", C(14), false, "评价日期"},
        {"item_45", INT, false, "已转让企业数（个）"},
        {"item_46", C(2), false, "预计达产投资额（万元）"},
        {"item_47", C(2), false, "预计达产利税额（万元）"},
        {"item_300", C(1), false, "奖励等级"},
        {"item_301", C(80), false, "申报奖励名称（未用）"},
        {"item_302", C(14), false, "申报日期（未用）"},
        {"item_303", LV, false, "申报文字材料（未用）"},
        {"item_304", C(1), false, "授奖级别"},
        {"item_305", C(1), false, "奖励名称"},
        {"item_306", C(14), false, "获奖年度"},
        {"item_160", C(30), false, "未应用或停用原因细类"},
        {"item_161", C(10), false, "计量单位（未用）"},
        {"item_163", C(4), false, "科研机构转制企业"},
        {"item_151", NUM(9,2), false, "新增产值（万元）"},
        {"item_152", NUM(9,2), false, "新增利税（万元）"},
        {"item_153", NUM(9,2), false, "出口创汇（万元）"},
        {"item_150", NUM(5,0), false, "转让收入"},
        {"item_140", C(1), false, "课题来源_国家计划"},
        {"item_142", NUM(9,2), false, "地方投入（万元）"},
        {"item_143", NUM(9,2), false, "企业投入（万元)"},
        {"item_141", NUM(9,2), false, "国家投入（万元）"},
        {"item_162", NUM(9,2), false, "金额_3（未用）"},
        {"item_130", C(80), false, "评价单位"},
        {"item_133", LV, false, "鉴定（评价）意见"},
        {"item_21", C(1), false, "评价形式"},
        {"item_22", C(50), false, "评价证书号"},
        {"item_131", C(1), false, "省（市）、部登记意见"},
        {"item_51", C(20), false, "知识产权形式"},
        {"item_52", C(80), false, "知识产权名称"},
        {"item_53", C(30), false, "软件登记号"},
        {"item_56", C(30), false, "专利授权号"},
        {"item_sjdr", C(1), false, "数据导入标志"},
        {"item_sjdc", C(1), false, "数据导出标志"},
        {"item_dqdm", C(3), true, "地区代码"},
        {"item_cglb", C(1), false, "成果类别"},
        {"item_144", NUM(9,2), false, "单位自筹（万元）"},
        {"item_145", NUM(9,2), false, "其他（万元）"},
        {"item_149", NUM(9,2), false, "总计（万元）"},
        {"item_154", NUM(9,2), false, "节约资金（万元）"},
        {"item_128", C(80), false, "推荐单位"},
        {"item_15", C(10), false, "学科分类1（未用）"},
        {"item_15_1", C(10), false, "学科分类2（未用）"},
        {"item_142_1", NUM(9,2), false, "省级投入（万元）"},
        {"item_142_2", NUM(9,2), false, "地级投入（万元）"},
        {"item_142_3", NUM(9,2), false, "县级投入（万元）"},
        {"item_xh", NUM(6,0), false, "序号"},
        {"item_148", NUM(9,2), false, "部门投入（万元）"},
        {"item_243", NUM(9,2), false, "银行代款"},
        {"item_244", NUM(9,2), false, "国外资金"},
        {"item_51_1", C(1), false, "专利状况"},
        {"item_51_2", NUM(4,0), false, "正在专利申请项数"},
        {"item_51_3", NUM(4,0), false, "已授权专利项数"},
        {"item_151_1", NUM(9,2), false, "净利润"},
        {"item_152_1", NUM(9,2), false, "实交税金"},
        {"item_127_1", C(140), false, "立项名称"},
        {"item_check_status", C(1), false, ""},
        {"outcomebelong", C(10), false, ""},
        {"patent_type", C(6), false, ""},
        {"TLinkMan", C(50), false, ""},
        {"TLinkManTel", C(50), false, ""},
        {"TLinkManEmail", C(80), false, ""},
        {"cgtxxs_qt_sm_yy", C(40), false, ""},
        {"cgtxxs_qt_sm_rj", C(40), false, ""},
        {"zlxxxcy", C(1), false, ""},
        {"gjkjjh", C(2), false, ""},
        {"yjxs_qt_sm", C(40), false, ""},
        {"gjkjjh_qt_sm", C(40), false, ""},
        {"ktly_qt_sm", C(40), false, ""},
        {"zscqxs_qt_sm", C(40), false, ""},
        {"tyyyfl", C(1), false, ""},
        {"tyyyfl2", C(2), false, ""},
        {"dwsx_qt_sm", C(40), false, ""},
        {"hzzhfs_qt_sm", C(40), false, ""},
        {"hzzhfs", C(10), false, ""},
        {"zwzhxyzsr", NUM(9,2), false, ""},
        {"hzzhsr", NUM(9,2), false, ""},
        {"jirgzj", NUM(9,2), false, ""},
        {"ktlydw", C(140), false, ""},
        {"zhxqyx", C(1), false, ""},
        {"ncqzhfs", C(1), false, ""},
        {"ncqzhfs_qt", C(50), false, ""},
        {"item_52_a", C(80), false, ""},
        {"item_52_b", C(80), false, ""},
        {"item_53_a", C(30), false, ""},
        {"item_53_b", C(30), false, ""},
        {"yyxg", C(12), false, ""},
        {"zytj", C(12), false, ""},
        {"zytj_qt_sm", C(40), false, ""},
        {"zhzfzc", C(20), false, ""},
        {"dwzhzczc", C(20), false, ""},
        {"zhjlbc", C(1), false, ""},
        {"yfryzt", C(1), false, ""},
        {"tyshxydm", C(36), false, ""},
        {"cgtxxs_bzh", C(80), false, ""},
        {"cgtxxs_bzmc", C(180), false, ""},
        {"gjkjjhfl", C(1), false, ""},
        {"gjkjjh_135", C(1), false, ""},
    }), {"item_4", "item_dqdm"},
        {{"vemb_dqdm", {"item_dqdm"}}, {"vemb_cglb", {"item_cglb"}}, {"vemb_item_3", {"item_3"}},
         {"vemb_item_4", {"item_4"}}, {"vemb_sjdc", {"item_sjdc"}}},
        true});

    // Completers.
    t.push_back({"cgwcr", columns({
        {"item_4", C(10), true, "成果登记号"},
        {"item_dqdm", C(3), true, "地区代码"},
        {"item_187", INT, true, "完成人序号"},
        {"item_180", C(30), false, "姓名"},
        {"item_181", C(1), false, "性别"},
        {"item_182", C(14), false, "出生年月"},
        {"item_183", C(1), false, "技术职称"},
        {"item_184", C(1), false, "文化程度"},
        {"item_185", C(80), false, "工作单位"},
        {"item_186", C(160), false, "对成果创造性贡献"},
        {"item_188", C(1), false, ""},
    }), {"item_4", "item_dqdm", "item_187"}, {}, true});

    // Appraisal-committee members.
    t.push_back({"jdwyhmd", columns({
        {"item_4", C(10), true, "成果登记号"},
        {"item_dqdm", C(3), true, "地区代码"},
        {"item_190", INT, true, "鉴定委员序号"},
        {"item_191", C(20), false, "鉴定会职务"},
        {"item_192", C(20), false, "姓名"},
        {"item_193", C(1), false, "性别"},
        {"item_194", C(14), false, "出生年月"},
        {"item_195", C(80), false, "工作单位"},
        {"item_196", C(30), false, "所学专业"},
        {"item_197", C(30), false, "现从事专业"},
        {"item_198", C(1), false, "职称"},
        {"item_199", C(16), false, "职务"},
    }), {"item_4", "item_dqdm", "item_190"}, {}, true});

    // Completing units.
    t.push_back({"cgwcdw", columns({
        {"item_4", C(10), true, "成果登记号"},
        {"item_dqdm", C(3), true, "地区代码"},
        {"item_176", INT, true, "单位序号"},
        {"item_170", C(80), false, "单位名称"},
        {"item_171", C(80), false, "详细通讯地址"},
        {"item_172", C(6), false, "邮政编码"},
        {"item_173", C(20), false, "联系人"},
        {"item_174", C(30), false, "电话"},
        {"item_175", C(80), false, "e_mail"},
    }), {"item_4", "item_dqdm", "item_176"}, {}, true});

    // Patents.
    t.push_back({"zlqk", columns({
        {"item_4", C(10), true, ""},
        {"item_dqdm", C(3), true, ""},
        {"item_no", INT, true, ""},
        {"patent_no", C(80), false, ""},
        {"patent_name", C(140), false, ""},
        {"patent_st", C(1), false, ""},
        {"patent_ty", C(1), false, ""},
    }), {"item_4", "item_dqdm", "item_no"}, {}, true});

    // The export ledger: one row per achievement per batch.
    t.push_back({"dcqkk", columns({
        {"dcpc", C(4), true, "导出批次"},
        {"nf", C(4), true, "成果年份"},
        {"sj", DATE, false, "导出时间"},
        {"item_4", C(10), true, "成果登记号"},
        {"item_3", C(140), false, "成果名称"},
        {"item_dqdm", C(3), true, "单位代码"},
        {"item_120", C(20), false, "地方（部门）登记号"},
        {"sfdc", C(1), false, "是否导出"},
    }), {"dcpc", "nf", "item_4", "item_dqdm"}, {}, true});

    // The registration-number counter per year, category and unit.
    t.push_back({"vemb_dmtj", columns({
        {"year", C(4), true, ""},
        {"cglb", C(1), true, ""},
        {"dqdm", C(3), true, ""},
        {"xh", NUM(5,0), false, ""},
        {"item_4", C(10), false, ""},
    }), {"year", "cglb", "dqdm"}, {}, true});

    // ---- the own unit and the subordinate units ---------------------------

    // The single row of the installation's own unit.
    t.push_back({"userid", columns({
        {"unit_code", C(3), false, "单位代码："},
        {"unit_name", C(150), false, "单位名称："},
        {"unit_addr", C(100), false, "通讯地址："},
        {"unit_zip", C(10), false, "邮政编码："},
        {"unit_city", C(3), false, "所在省市："},
        {"unit_bw", C(3), false, "隶属关系："},
        {"unit_level", C(1), false, "单位类型："},
        {"unit_tel", C(30), false, "电话（含区号）："},
        {"unit_checker", C(20), false, "审 核 员："},
        {"unit_email", C(80), false, "电子邮件："},
    }), {}, {}});

    // The subordinate units of a management agency.  Codes are unique; the
    // program keeps them so, since a stored code may be renamed in the same
    // save in which another row takes it over.
    t.push_back({"userlist", columns({
        {"unit_code", C(3), false, "下属单位代码"},
        {"unit_name", C(150), false, "下属单位名称"},
        {"unit_addr", C(100), false, "单位地址："},
        {"unit_zip", C(10), false, "邮政编码："},
        {"unit_checker", C(20), false, "审核员："},
        {"unit_email", C(100), false, "电子邮件："},
        {"unit_tel", C(20), false, "电话(含区号)："},
        {"unit_lrbz", C(1), false, "录入标志"},
        {"unit_no", INT, false, ""},
    }), {}, {{"userlist_code", {"unit_code"}}}});

    // ---- code and classification tables -----------------------------------

    // The general code table.
    t.push_back({"zdxx", columns({
        {"zddm", C(12), true, "字段名"},
        {"xxdm", C(2), true, "代码"},
        {"xxmc", C(40), false, "名称"},
        {"sort", C(2), false, "顺序"},
    }), {"zddm", "xxdm"}, {}});

    // The library-classification tree.
    t.push_back({"ztflh", columns({
        {"level", C(1), false, "级别"},
        {"xxdm", C(11), true, "分类号"},
        {"xxmc", C(80), false, "名称"},
        {"dm1", C(11), false, ""},
        {"dm2", C(11), false, ""},
        {"dm3", C(11), false, ""},
        {"endlevel", INT, false, ""},
    }), {"xxdm"}, {}});

    // The subject-classification tree.
    t.push_back({"xkfl", columns({
        {"level", C(1), false, "级别"},
        {"xxdm", C(11), true, "代码"},
        {"xxmc", C(80), false, "名称"},
        {"dm1", C(11), false, ""},
        {"dm2", C(11), false, ""},
        {"dm3", C(11), false, ""},
        {"endlevel", INT, false, ""},
    }), {"xxdm"}, {}});

    // The high-technology field list.
    t.push_back({"gxjs", columns({
        {"level", C(1), false, "级别"},
        {"xxdm", C(11), true, "代码"},
        {"xxmc", C(80), false, "名称"},
        {"dm1", C(11), false, ""},
        {"endlevel", INT, false, ""},
    }), {"xxdm"}, {}});

    // The supervising-ministry list.
    t.push_back({"lsbw", columns({
        {"bwdm", C(3), true, "部委代码"},
        {"bwmc", C(40), false, "部委名称"},
    }), {"bwdm"}, {}});

    // The province list.
    t.push_back({"province", columns({
        {"province_id", C(3), true, "省市代码"},
        {"province_name", C(40), false, "省市名称"},
    }), {"province_id"}, {}});

    // Balance relations of the statistics tables.
    t.push_back({"vemb_report", columns({
        {"xmmc", C(60), false, ""},
        {"bh", C(6), false, ""},
        {"hj", INT, false, ""},
        {"dlkyjg", INT, false, ""},
        {"dzyx", INT, false, ""},
        {"qy", INT, false, ""},
        {"kyzzqy", INT, false, ""},
        {"yljg", INT, false, ""},
        {"qt", INT, false, ""},
        {"year", C(4), false, "统计年"},
        {"glbmdm", C(3), false, "管理部门代码"},
        {"tjtj", C(40), false, "统计条件"},
        {"xh", C(3), true, "序号"},
    }), {"xh"}, {}});

    // Audit conditions of the statistics tables.
    t.push_back({"shdmb", columns({
        {"shbmc", C(20), true, ""},
        {"tj", C(150), true, ""},
        {"pmt", C(200), false, ""},
        {"lb", C(1), false, ""},
    }), {"shbmc", "tj"}, {}});

    // Second-level classes of the local topic sources.
    t.push_back({"dfjhzdxx", columns({
        {"item_126", C(2), true, "课题来源"},
        {"item_41_1", C(4), true, "代码"},
        {"xxmc", C(100), false, "名称"},
    }), {"item_126", "item_41_1"}, {}});

    // Code rows derived from the topic-source classes (zddm "item_41_1").
    t.push_back({"ktly_gjjh", columns({
        {"zddm", C(12), true, ""},
        {"xxdm", C(11), true, ""},
        {"xxmc", C(100), false, ""},
    }), {"zddm", "xxdm"}, {}});

    // ---- institution register and the import's working tables -----------

    // The institution register.  Codes are issued by the program; the
    // import's merge replaces rows by code, so the code is indexed, not keyed.
    t.push_back({"unit", columns({
        {"item_124_1", C(100), false, "优势领域"},
        {"unitintroduce", LV, false, "单位简介"},
        {"advantage", LV, false, "研发优势简要说明"},
        {"chiefexpertintro", LV, false, "主要专家简介"},
        {"item_37", C(100), false, "详细通讯地址"},
        {"item_38", C(6), false, "邮政编码"},
        {"item_39", C(30), false, "电话（含区号）"},
        {"item_40", C(30), false, "传真（含区号）"},
        {"item_41", C(20), false, "联系部门"},
        {"item_41_2", C(30), false, "联系部门电话"},
        {"item_61", C(80), false, "联系部门Email"},
        {"item_64", C(3), false, "单位所在省市"},
        {"item_9", C(140), false, "单位名称"},
        {"item_15", C(100), false, "优势学科"},
        {"item_420", C(20), false, "单位法人代码"},
        {"unitcode", C(10), false, "单位代码"},
        {"unitlevel", C(1), false, "单位级别"},
        {"endlevel", INT, false, "是否是最低级别"},
        {"item_62", C(1), false, "单位属性"},
        {"item_163", C(4), false, "科研机构转制企业"},
        {"item_60", C(100), false, "单位网址"},
        {"item_41_3", C(2), false, "企业经济类型"},
        {"upunitcode", C(10), false, "上级机构代码"},
        {"item_124_2", C(100), false, "研究领域"},
        {"item_15_1", C(100), false, "研究所属学科"},
        {"studydirection", LV, false, "研究方向简要说明及补充"},
    }), {}, {{"unit_unitcode", {"unitcode"}}, {"unit_item_9", {"item_9"}}}});

    // Staging copy of the institutions of the package being saved: the
    // register's columns, then the code the institution had in the package
    // and the merge mark ("*" when it replaced a stored institution).
    {
        // t.back() is unit at this point. Its 26 columns are copied before the push_back below,
        // which may move the vector's contents. A table entered between the two would be copied in
        // place of unit.
        std::vector<ColumnDef> cols = t.back().columns;
        // Ten characters, the width of unitcode, so a code that fits there fits here.
        cols.push_back(col("unitcodenew", ColType::Char, 10, 0, false, ""));
        cols.push_back(col("bz", ColType::Char, 1, 0, false, ""));
        // Only the columns are taken over: the two indexes of unit stay behind, and with no key
        // the database accepts several rows with the same code.
        t.push_back({"unit_ready", cols, {}, {}});
    }

    // The experts of the institutions.
    t.push_back({"unitexpert", columns({
        {"unitcode", C(10), false, "单位代码"},
        {"item_187", INT, false, "序号"},
        {"item_180", C(20), false, "姓名"},
        {"item_181", C(1), false, "性别"},
        {"item_182", C(14), false, "出生年月"},
        {"item_186", C(160), false, "简要说明"},
        {"item_124_1", C(4), false, "研究领域"},
    }), {}, {{"unitexpert_code", {"unitcode", "item_187"}}}});

    // Sub-unit serial counter per seven-character code prefix.
    t.push_back({"unitcode2max", columns({
        {"unitcode1", C(7), false, ""},
        {"unitcode2max", C(2), false, ""},
    }), {}, {}});

    // Expert sequence counter per institution.
    t.push_back({"unitexpertmax", columns({
        {"unitcode", C(10), false, ""},
        {"item187max", INT, false, ""},
    }), {}, {}});

    // The import's numbering counts per year and unit code.
    t.push_back({"cgsanf", columns({
        {"nf", C(4), true, "年份"},
        {"dqdm", C(3), true, "单位代码"},
        {"cgs", C(10), false, "成果数"},
    }), {"nf", "dqdm"}, {}});

    // The search's staging table: stored achievements cut to the first 99
    // columns of the record (up to item_127_1), keyed as the record is.
    {
        // A reference into t is good only until t grows, so the columns are copied out before the
        // push_back.
        const TableDef &vemb = t.front();
        // begin() + 99 is one past the last column taken: item_127_1 has index 98, and
        // item_check_status at index 99 is the first left out. A column inserted before item_127_1
        // would push it out of the copy.
        std::vector<ColumnDef> cols(vemb.columns.begin(), vemb.columns.begin() + 99);
        // Both key columns lie inside the cut, item_4 at index 22 and item_dqdm at 77. The indexes
        // and the closing true of vemb are not carried over.
        t.push_back({"vemb_pc", cols, {"item_4", "item_dqdm"}, {}});
    }

    // The staging table of the database-form export: the exported records
    // with every column of the record, keyed as the record is; cgtxxs_bzh
    // holds 50 bytes here, as its dBASE field does.
    {
        const TableDef &vemb = t.front();
        // Takes whatever vemb has, now 141 columns, so a column added there reaches this table
        // without a change here.
        std::vector<ColumnDef> cols(vemb.columns.begin(), vemb.columns.end());
        // This changes the copy, so cgtxxs_bzh keeps its width of 80 in vemb. strcmp wants the
        // exact spelling, unlike the lookups by name further down; if the column were renamed, the
        // width here would stay 80.
        for (ColumnDef &c : cols)
            if (std::strcmp(c.name, "cgtxxs_bzh") == 0)
                c.width = 50;
        t.push_back({"vembdbf", cols, {"item_4", "item_dqdm"}, {}});
    }

    // The beginnings of the search statements, one per searchable column.
    t.push_back({"s_sql", columns({
        {"column_name", C(40), false, "列名"},
        {"s_sql", LV, false, "查询语句"},
    }), {}, {}});

    // Results of the statistics summary.
    t.push_back({"vemb_report_result", columns({
        {"xh", C(3), false, "序号"},
        {"xmmc", C(60), false, "项目名称"},
        {"hj", INT, false, "合计"},
    }), {}, {}});

    // The key-filling tool's rows (w_vembgmjj): a decimal number and the
    // twenty-digit key made from it.
    t.push_back({"vemb_gmjj", columns({
        {"gmjj_no", INT, true, "序号"},
        {"rept_cgid", NUM(20,0), false, "rept_cgid"},
        {"vembid", C(20), false, "vembid"},
        {"item_3", C(140), false, "成果名称"},
    }), {"gmjj_no"}, {}});

    // ---- passwords and help texts ----------------------------------------

    // The management password asked at login, in its stored form.
    t.push_back({"vembadm", columns({
        {"adm_pwd", C(128), false, ""},
    }), {}, {}});

    // The administrator password of initialisation, backup and restore.
    t.push_back({"inipw", columns({
        {"pw", C(128), false, ""},
    }), {}, {}});

    // Help title and text per window class name.
    t.push_back({"window_h_t", columns({
        {"windowname", C(40), true, "窗口名"},
        {"title", C(100), false, "标题"},
        {"help", LV, false, "帮助信息"},
    }), {"windowname"}, {}});

    // Printed help texts.
    t.push_back({"helptext", columns({
        {"helptext", LV, false, "帮助信息"},
        {"helpno", INT, false, ""},
    }), {}, {}});

    // ---- the award records, kept by another program in this database -------
    // Created for a fresh installation with the columns the award export
    // reads and writes; the initialisation leaves them alone.

    // Award records: one per achievement key.
    t.push_back({"jlxx", columns({
        {"item_4", C(10), true, "成果登记号"},
        {"item_dqdm", C(3), true, "单位代码"},
        {"xmmc", C(140), false, "项目名称"},
        {"jlmc", C(100), false, "奖励名称"},
        {"jldj", C(20), false, "奖励等级"},
        {"hjnd", C(4), false, "获奖年度"},
        {"wcdw", C(140), false, "主要完成单位"},
        {"wcr", C(100), false, "主要完成人"},
        {"check_status", C(1), false, "审核状态"},
        {"outcomebelong", C(10), false, "成果归属"},
        {"item_sjdr", C(1), false, "导入标志"},
        {"item_sjdc", C(1), false, "导出标志"},
    }), {"item_4", "item_dqdm"}, {}});

    // The award code table that travels with the award records.
    t.push_back({"jlxxzdxx", columns({
        {"zddm", C(30), false, "字段代码"},
        {"xxdm", C(20), false, "选项代码"},
        {"xxmc", C(100), false, "选项名称"},
        {"sort", INT, false, "顺序"},
    }), {}, {}});

    // The award export ledger: one row per award record per batch.
    t.push_back({"dcqkk_dfjlxx", columns({
        {"dcpc", C(4), true, "导出批次"},
        {"nf", C(4), true, "年份"},
        {"sj", DATE, false, "导出时间"},
        {"item_4", C(10), true, "成果登记号"},
        {"item_3", C(140), false, "成果名称"},
        {"item_dqdm", C(3), true, "地方代码"},
        {"sfdc", C(1), false, "是否导出"},
    }), {"dcpc", "nf", "item_4", "item_dqdm"}, {}});

    return t;
}

} // namespace

// The type as the registry states it, with its size filled in: C(10) gives char(10), NUM(9,2)
// gives numeric(9,2) and LV gives long varchar. sqlType returns this text except for two types on
// PostgreSQL.
QString ColumnDef::declaredType() const {
    switch (type) {
    case ColType::Char:
        return QStringLiteral("char(%1)").arg(width);
    case ColType::LongVarchar:
        return QStringLiteral("long varchar");
    case ColType::Integer:
        return QStringLiteral("integer");
    case ColType::Numeric:
        // The first arg fills %1 with the precision and the second fills %2 with the scale;
        // swapped, numeric(9,2) would come out as numeric(2,9).
        return QStringLiteral("numeric(%1,%2)").arg(width).arg(scale);
    case ColType::Date:
        return QStringLiteral("date");
    }
    // Reached only by a value without a case above. The empty text would leave the column with no
    // type in the create statement.
    return QString();
}

// Char and LongVarchar on PostgreSQL are the only pairs that get a text of their own; the rest use
// the declared type. The switch has no default, so a compiler that warns about unhandled
// enumerators points here when a Dbms value is added.
QString ColumnDef::sqlType(rt::Dbms dbms) const {
    switch (dbms) {
    case rt::Dbms::PostgreSQL:
        // varchar keeps values as stored: char(n) would pad with blanks and
        // make every comparison of codes depend on the padding.
        if (type == ColType::Char)
            return QStringLiteral("varchar(%1)").arg(width);
        // PostgreSQL has no type called long varchar; text is its type for strings without a
        // length limit.
        if (type == ColType::LongVarchar)
            return QStringLiteral("text");
        // integer, numeric(p,s) and date are PostgreSQL types as they stand.
        return declaredType();
    // SQLite goes by the words in the type name. CHAR inside char(3) or long varchar gives text
    // affinity, so a code such as 007 keeps its zeros, while numeric(9,2) gives numeric affinity.
    // The lengths are not enforced there.
    case rt::Dbms::SQLite:   // declared types carry the right affinities
    case rt::Dbms::ODBC:
    case rt::Dbms::None:
        return declaredType();
    }
    return declaredType();
}

// Searches from the first column on and ignores case, so tlinkman finds TLinkMan in vemb. The
// pointer leads into this table's own column list and is good while that list is unchanged, which
// for registered tables means until the program ends. nullptr means the table has no such column,
// so test before use.
const ColumnDef *TableDef::column(QStringView col) const {
    for (const ColumnDef &c : columns)
        if (col.compare(QLatin1StringView(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The same search as column(), but the result is the position counted from 0: item_4 in vemb gives
// 22. An unknown name gives -1, since 0 is a real position. The columnNumber of the layouts counts
// from 1, so the two kinds of number must not be mixed.
int TableDef::columnIndex(QStringView col) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (col.compare(QLatin1StringView(columns[i].name), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// The names come in table order, so entry i belongs to the column for which columnIndex gives i.
QStringList TableDef::columnNames() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(columns.size()));
    for (const ColumnDef &c : columns)
        out << c.qname();
    return out;
}

// Writes one clause per column in table order, then the key clause, and joins them with commas
// inside the brackets. On SQLite the column bwdm of lsbw becomes its name followed by char(3) not
// null, and the last clause of that table is primary key (bwdm). Indexes are not part of this
// text; they need statements of their own.
QString TableDef::createTableStatement(rt::Dbms dbms) const {
    QStringList parts;
    for (const ColumnDef &c : columns) {
        QString line = c.qname() + u' ' + c.sqlType(dbms);
        if (c.notNull)
            line += QStringLiteral(" not null");
        parts << line;
    }
    // Tables such as unit and userlist have no key, and empty brackets would not be valid SQL, so
    // the clause is left out for them. A separate clause also allows keys of several columns:
    // vemb_dmtj gives primary key (year, cglb, dqdm).
    if (!primaryKey.empty()) {
        QStringList keys;
        for (const char *k : primaryKey)
            keys << QString::fromLatin1(k);
        parts << QStringLiteral("primary key (%1)").arg(keys.join(QStringLiteral(", ")));
    }
    // Both texts go in through one arg call, which replaces the markers in a single pass, so the
    // text put in for %1 is not searched for %2.
    return QStringLiteral("create table %1 (%2)").arg(qname(), parts.join(QStringLiteral(", ")));
}

// One statement per index in listed order; a table without indexes gives an empty list. Column
// order matters: unitexpert_code covers unitcode and then item_187, so it also serves a search by
// unitcode alone. The indexes are not unique, so the database accepts two userlist rows that share
// a code for a moment during a save.
QStringList TableDef::createIndexStatements() const {
    QStringList out;
    for (const IndexDef &ix : indexes) {
        QStringList cols;
        for (const char *c : ix.columns)
            cols << QString::fromLatin1(c);
        out << QStringLiteral("create index %1 on %2 (%3)")
                   .arg(QString::fromLatin1(ix.name), qname(), cols.join(QStringLiteral(", ")));
    }
    return out;
}

// Gives the connection its own empty table with the structure of a registered one. A temporary
// table belongs to the connection that made it and goes when that connection closes; on SQLite and
// PostgreSQL it also hides a stored table of the same name from statements that give no schema. A
// second call on the same connection leaves the table and its rows as they are, so a caller that
// needs it empty has to clear it. The result is that of exec.
bool useConnectionTable(rt::Transaction &tr, QStringView name) {
    // An unregistered name ends the program here, before any SQL is sent.
    const TableDef &t = tableRef(name);
    // The table's own definition, temporary; no index (the key's own).
    QString sql = t.createTableStatement(tr.dbms());
    // Cuts exactly the length of "create table " off the front, so it relies on
    // createTableStatement beginning with those words and one blank; change the two together. The
    // columns and the key clause stay as they are.
    sql.replace(0, QStringLiteral("create table ").size(), QStringLiteral("create temporary table if not exists "));
    return tr.exec(sql);
}

// The table comes first because an index can only be made on a table that exists, so run the
// statements in list order. vemb gives six: the table and its five indexes.
QStringList TableDef::createStatements(rt::Dbms dbms) const {
    return QStringList{createTableStatement(dbms)} + createIndexStatements();
}

// Built on the first call; C++ runs this initialisation once even when several threads arrive
// together. The vector is const and so does not grow or move afterwards, which is what keeps
// pointers into it valid.
const std::vector<TableDef> &tables() {
    static const std::vector<TableDef> all = buildTables();
    return all;
}

// Walks the registry from the start and ignores case, so VEMB finds vemb. An unknown name gives
// nullptr; use this where a missing table is an ordinary answer, and tableRef where it is a
// program error.
const TableDef *table(QStringView name) {
    for (const TableDef &t : tables())
        if (name.compare(QLatin1StringView(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Does the lookup through table() and turns a missing name into the end of the program, so the
// caller gets a reference and has nothing to test.
const TableDef &tableRef(QStringView name) {
    const TableDef *t = table(name);
    // Active in debug builds only, where it stops first and reports the place.
    Q_ASSERT_X(t, "dw::tableRef", "table not registered");
    // Covers the builds in which the assertion is compiled out: qFatal reports the name and ends
    // the program, so the null pointer is not dereferenced below.
    if (!t)
        qFatal("table %s is not registered", qPrintable(name.toString()));
    return *t;
}

// The seven tables entered with a closing true in buildTables, in the order for dropping. The
// create statements declare no foreign keys, so the database itself does not force this order.
QStringList achievementDropOrder() {
    return {QStringLiteral("vemb"), QStringLiteral("cgwcdw"), QStringLiteral("cgwcr"),
            QStringLiteral("jdwyhmd"), QStringLiteral("zlqk"), QStringLiteral("dcqkk"),
            QStringLiteral("vemb_dmtj")};
}

// The same seven names as in achievementDropOrder, here in the order in which buildTables enters
// them. A table added to one list belongs in the other as well, or dropping and creating by these
// lists would no longer match.
QStringList achievementCreateOrder() {
    return {QStringLiteral("vemb"), QStringLiteral("cgwcr"), QStringLiteral("jdwyhmd"),
            QStringLiteral("cgwcdw"), QStringLiteral("zlqk"), QStringLiteral("dcqkk"),
            QStringLiteral("vemb_dmtj")};
}

} // namespace dw
