/*
 * Replaces one of a fixed set of system tables with the rows of a chosen package. The flow is
 * chooseTable(), choosePackage(), then runImport(), and each step relies on the state the one
 * before it left. The chosen entry supplies the expected file name, the member name and the
 * layout, so the content of a package cannot redirect the import to another table. loadCodeTable()
 * does the reading and writing without any dialogs, and runImport() turns its result into a
 * notice.
 */
#include "codetables/systemimport.h"

#include "codetables/tablefile.h"
#include "datawindows/definitions.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/tablayout.h"
#include "shared/packagelimits.h"

#include <new>

namespace vemb {
namespace {

const QString kNotice = QStringLiteral("提示信息");

void notice(const QString &text) { rt::MessageBox(kNotice, text, rt::Icon::Exclamation); }

} // namespace

QString CodeTablePackage::member() const {
    QString name = qpackage();
    // Cuts the four characters of ".zip", so every package name must end in an extension of that
    // length: "ztflb.zip" gives "ztflb.txt".
    return name.left(name.size() - 4) + QStringLiteral(".txt");
}

const rt::DataWindowDef &CodeTablePackage::definition() const {
    return dw::definitionRef(QString::fromLatin1(layout));
}

const std::vector<CodeTablePackage> &codeTablePackages() {
    // The list is static and const, so the pointers that codeTablePackage() gives out, and that
    // m_chosen keeps, stay valid for the whole run.
    static const std::vector<CodeTablePackage> packages = {
        {"中图分类表", "d_import_ztfl", "ztflb.zip", "ztflh"},
        {"学科分类表", "d_import_xkfl", "xkflb.zip", "xkfl"},
        {"隶属关系表", "d_import_lsbw", "lsbwb.zip", "lsbw"},
        {"统计表平衡关系表", "d_import_vemb_report", "tjtjb.zip", "vemb_report"},
        {"指标选项表", "d_import_zdxx", "zdxxb.zip", "zdxx"},
        {"统计表审核条件", "d_import_shdmb", "shdmb.zip", "shdmb"},
    };
    return packages;
}

const CodeTablePackage *codeTablePackage(int index) {
    const auto &all = codeTablePackages();
    // List positions start at 1: position 1 is the first entry, while 0 and anything past the last
    // entry give nullptr.
    if (index < 1 || static_cast<size_t>(index) > all.size())
        return nullptr;
    return &all[static_cast<size_t>(index) - 1];
}

CodeTableLoad loadCodeTable(rt::Transaction &tr, const CodeTablePackage &p, const QByteArray &member,
                            const QString &memberName) {
    CodeTableLoad out;
    const rt::DataWindowDef &layout = p.definition();
    rt::TabTextError err;
    std::optional<MemberRows> rows;
    // Memory that runs out while the member is read refuses it like any
    // other fault; the table has not been touched.
    try {
        rows = readMemberRows(member, layout, memberName, &err);
    } catch (const std::bad_alloc &) {
        rows.reset();
        err = rt::TabTextError{memberName, 0, 0, QString(), QStringLiteral("内存不足，不能读入代码文件")};
    }
    if (!rows) {
        out.result = CodeTableLoad::Result::Refused;
        out.message = err.message();
        return out;
    }
    // An empty member must stop here, because replace() would delete the old rows and put nothing
    // in their place.
    if (rows->isEmpty()) {
        out.result = CodeTableLoad::Result::Empty;
        return out;
    }
    // No transaction is opened here, since replace() brings its own lock and commit.
    RowWriter writer(tr);
    if (!writer.replace(layout, *rows)) {
        out.result = CodeTableLoad::Result::Failed;
        out.message = tr.SQLErrText;
        return out;
    }
    out.result = CodeTableLoad::Result::Replaced;
    out.rows = rows->rowCount();
    return out;
}

bool SystemTableUpdate::chooseTable(int index) {
    const CodeTablePackage *p = codeTablePackage(index);
    // An invalid position leaves the former table and its package as they were.
    if (!p)
        return false;
    m_chosen = p;
    // The package of another table is of no use for this one.
    m_package.clear();
    m_importEnabled = false;
    return true;
}

QString SystemTableUpdate::chooseButtonText() const {
    if (!m_chosen)
        return QStringLiteral("请选择导入文件");
    return QStringLiteral("请选择导入文件(文件名：") + importFile() + u')';
}

PackageChoice::Outcome SystemTableUpdate::choosePackage(const QString &pathName, const QString &fileName) {
    // Import is offered again only if this choice ends in Unpacked.
    m_importEnabled = false;
    // Without a table there is no expected name to compare with, so the choice is treated like a
    // cancelled dialog.
    if (!m_chosen) {
        m_package.clear();
        return PackageChoice::Outcome::Cancelled;
    }
    // The layout callback captures this pointer rather than the object; it points into the static
    // list and does not depend on later changes of m_chosen.
    const CodeTablePackage *chosen = m_chosen;
    const PackageChoice::Outcome o = m_package.choose(
        pathName, fileName, {importFile()}, m_chosen->member(),
        packageUnpackOptions(PackageKind::CodeTable, [chosen](const QString &) -> std::optional<rt::TabLayout> {
            return rt::tabLayout(chosen->definition());
        }));
    if (const QString text = m_package.noticeFor(o, QStringLiteral("所选文件非所要的代码文件，请重新选择！")); !text.isEmpty())
        notice(text);
    m_importEnabled = o == PackageChoice::Outcome::Unpacked;
    return o;
}

SystemTableUpdate::ImportOutcome SystemTableUpdate::runImport(rt::Transaction &tr) {
    // The path is tested first so that a user who has chosen nothing is asked to choose a file,
    // and is not told that unpacking failed.
    if (m_package.path().trimmed().isEmpty()) {
        notice(QStringLiteral("请先选择导入文件"));
        return ImportOutcome::NoFile;
    }
    if (!m_chosen || !m_package.unpacked()) {
        notice(QStringLiteral("文件未被成功解包，不能进行导入操作"));
        return ImportOutcome::NotUnpacked;
    }
    // Cancel is the default button, and any answer but 1 leaves the table alone.
    if (rt::MessageBox(QStringLiteral("系统提示信息"), QStringLiteral("导入信息将覆盖系统原有系统信息，继续吗？"),
                       rt::Icon::Exclamation, rt::Buttons::OKCancel, 2) != 1)
        return ImportOutcome::Cancelled;

    CodeTableLoad load;
    {
        rt::HourglassGuard hourglass;
        // onBusy is optional, so it is tested before each call. Both calls lie inside the
        // hourglass block, and the window is back to normal before a notice opens.
        if (onBusy)
            onBusy(true);
        load = loadCodeTable(tr, *m_chosen, m_package.memberBytes(), m_package.memberName());
        if (onBusy)
            onBusy(false);
    }
    switch (load.result) {
    case CodeTableLoad::Result::Empty:
        // This result carries no message of its own, so the notice is built from the member's
        // name.
        notice(QStringLiteral("代码文件%1中没有数据，系统表未作任何改动。").arg(m_package.memberName()));
        return ImportOutcome::Empty;
    case CodeTableLoad::Result::Refused:
        notice(QStringLiteral("系统表更新失败!\n代码文件有误，系统表未作任何改动：\n") + load.message);
        return ImportOutcome::Refused;
    case CodeTableLoad::Result::Failed:
        notice(QStringLiteral("系统表更新失败!\n") + load.message);
        return ImportOutcome::Failed;
    case CodeTableLoad::Result::Replaced:
        break;
    }
    notice(QStringLiteral("系统表更新成功!!"));
    return ImportOutcome::Replaced;
}

} // namespace vemb
