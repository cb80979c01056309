/*
 * Writes the topic classes to a package file and loads such a package back into the database.
 * Exporting saves the rows fetched earlier by retrieve() as a text member and packs that.
 * Importing takes two steps: choosePackage() unpacks the member into memory, then runImport() asks
 * for consent and hands the bytes to loadClassMember(). That function checks the whole member
 * before it takes a lock, so a faulty or empty file never reaches the tables. Both directions use
 * the layout of exportLayout(), which keeps the written and the expected columns the same.
 */
#include "codetables/classpackage.h"

#include "codetables/tablefile.h"
#include "codetables/topicclasses.h"
#include "datawindows/definitions.h"
#include "runtime/fileops.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/tablayout.h"
#include "runtime/writelock.h"
#include "shared/archiver.h"
#include "shared/packagelimits.h"

#include <QDir>

namespace vemb {
namespace {

const QString kSystem = QStringLiteral("系统提示信息");
const QString kNotice = QStringLiteral("提示信息");

const rt::DataWindowDef &exportLayout() { return dw::definitionRef(u"d_cdxx_dfjhxx_export"); }

void notice(const QString &text) { rt::MessageBox(kNotice, text, rt::Icon::Exclamation); }

} // namespace

// ---- export -----------------------------------------------------------------

TopicClassExport::TopicClassExport(rt::DataStore &rows, rt::Transaction &tr) : m_rows(rows), m_tr(tr) {
    m_rows.SetDataObject(exportLayout());
}

// Must run before exportTo(), which writes the rows held here and does not query again.
long TopicClassExport::retrieve() {
    m_rows.SetTransObject(m_tr);
    return m_rows.Retrieve();
}

TopicClassExport::Outcome TopicClassExport::exportTo(QString &pathField) {
    rt::HourglassGuard hourglass;
    // Cleared first, so packagePath() stays empty unless this export reaches its end.
    m_package.clear();
    const QString dir = pathField.trimmed();
    if (dir.isEmpty()) {
        // The hourglass is released before each message box, so that the user does not answer it
        // under a busy pointer.
        hourglass.release();
        rt::MessageBox(kSystem, QStringLiteral("请选择导出文件目录"));
        return Outcome::NoDirectory;
    }
    // The folder as it is written to, with its trailing separator.
    const QString d = dir.endsWith(u'/') ? dir : dir + u'/';
    // The caller's field is changed even when the folder is then found unusable: "D:/out" becomes
    // "D:/out/".
    pathField = d;
    const QString shown = QDir::toNativeSeparators(d);
    if (!rt::isUsableDirectory(dir)) {
        hourglass.release();
        rt::MessageBox(kSystem, QStringLiteral("目录%1不存在或不能写入，请重新选择导出文件目录！").arg(shown),
                       rt::Icon::Exclamation);
        return Outcome::NoDirectory;
    }
    // The member is written to the chosen folder first, because packFiles() then picks it up there
    // by the same name.
    if (m_rows.SaveAs(d + QString::fromLatin1(kClassMember)) != 1) {
        hourglass.release();
        rt::MessageBox(kSystem, QStringLiteral("导出失败！\n") + m_rows.lastError(), rt::Icon::StopSign);
        return Outcome::Failed;
    }
    const ArchiverResult r =
        packFiles(d, QString::fromLatin1(kClassPackageStem), {QString::fromLatin1(kClassMember)});
    hourglass.release();
    if (!r) {
        rt::MessageBox(kSystem, QStringLiteral("导出失败！\n") + r.message, rt::Icon::StopSign);
        return Outcome::Failed;
    }
    m_package = r.packagePath;
    rt::MessageBox(kSystem, QStringLiteral("导出的'地方课题来源二级分类'信息存放在") + shown +
                                QStringLiteral("目录下的dfjhxx.zip文件中。"));
    return Outcome::Exported;
}

// ---- import -----------------------------------------------------------------

ClassLoad loadClassMember(rt::Transaction &tr, const QByteArray &bytes, const QString &member, QString *message,
                          long *count) {
    rt::TabTextError err;
    // A class code names its class in every plan's code rows, so no two
    // rows may share one.
    std::optional<MemberRows> rows =
        readMemberRows(bytes, exportLayout(), member, &err, {{QStringLiteral("item_41_1")}});
    if (!rows) {
        if (message)
            *message = err.message();
        return ClassLoad::Refused;
    }
    if (rows->isEmpty()) {
        if (message)
            *message = QStringLiteral("%1中没有数据").arg(member);
        return ClassLoad::Empty;
    }
    // From here on the tables are touched. The outer scope spans both the row replacement and the
    // rebuilt code rows, and only its commit makes them count as one result. The conditions run
    // left to right, so the rebuild starts only after the new rows are in, and the first step that
    // fails skips the rest and leaves its text in SQLErrText.
    RowWriter writer(tr);
    rt::LockedScope scope(tr, classTableKinds());
    if (!scope.ok() || !writer.replace(exportLayout(), *rows) || !rebuildClassCodeRows(writer) ||
        !scope.commit()) {
        if (message)
            *message = tr.SQLErrText;
        return ClassLoad::Failed;
    }
    // The count is set only on success; after the other results the caller's variable keeps its
    // old value.
    if (count)
        *count = rows->rowCount();
    return ClassLoad::Imported;
}

PackageChoice::Outcome TopicClassImport::choosePackage(const QString &pathName, const QString &fileName) {
    // Import stays disabled unless this very choice is unpacked; a good package chosen earlier
    // does not count.
    m_importEnabled = false;
    const PackageChoice::Outcome o = m_package.choose(pathName, fileName,
                                                      {QStringLiteral("dfjhxx.zip"), QStringLiteral("dfjhxx.arj")},
                                                      QStringLiteral("dfjhxx.txt"),
                                                      packageUnpackOptions(PackageKind::CodeTable,
                                                                           [](const QString &) -> std::optional<rt::TabLayout> {
                                                                               return rt::tabLayout(exportLayout());
                                                                           }));
    if (const QString text = m_package.noticeFor(o, QStringLiteral("所选文件非信息文件，请重新选择！")); !text.isEmpty())
        notice(text);
    m_importEnabled = o == PackageChoice::Outcome::Unpacked;
    return o;
}

TopicClassImport::ImportOutcome TopicClassImport::runImport(rt::Transaction &tr) {
    // The package's own state decides here, not m_importEnabled. A cancelled dialog leaves no path
    // and ends as NoFile, while a file with a wrong name keeps its path and ends as NotUnpacked.
    if (m_package.path().trimmed().isEmpty()) {
        notice(QStringLiteral("请先选择导入文件"));
        return ImportOutcome::NoFile;
    }
    if (!m_package.unpacked()) {
        notice(QStringLiteral("文件未被成功解包，不能进行导入操作"));
        return ImportOutcome::NotUnpacked;
    }
    // Button 2, Cancel, is the default, so pressing Enter by habit does not overwrite the classes.
    // Only the answer 1, OK, goes on.
    if (rt::MessageBox(kSystem, QStringLiteral("导入信息将覆盖原有信息，继续吗？"), rt::Icon::Exclamation,
                       rt::Buttons::OKCancel, 2) != 1)
        return ImportOutcome::Cancelled;
    QString why;
    ClassLoad r;
    {
        // The block ends the hourglass before the result is shown.
        rt::HourglassGuard hourglass;
        r = loadClassMember(tr, m_package.memberBytes(), m_package.memberName(), &why);
    }
    switch (r) {
    case ClassLoad::Empty:
        notice(QStringLiteral("数据导入失败!\n") + why + QStringLiteral("，原有信息未作改动。"));
        return ImportOutcome::Empty;
    case ClassLoad::Refused:
        notice(QStringLiteral("数据导入失败!\n文件有误，原有信息未作改动：\n") + why);
        return ImportOutcome::Refused;
    case ClassLoad::Failed:
        notice(QStringLiteral("数据导入失败!\n") + why);
        return ImportOutcome::Failed;
    case ClassLoad::Imported:
        break;
    }
    notice(QStringLiteral("数据导入成功!!"));
    m_importEnabled = false;
    return ImportOutcome::Imported;
}

} // namespace vemb
