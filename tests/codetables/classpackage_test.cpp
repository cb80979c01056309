// The topic-source class package: the export of one installation is the
// import of another; bad packages and members change nothing.

#include "codetables/classpackage.h"

#include "codetables/tablefile.h"
#include "codetables/topicclasses.h"
#include "formats/archive.h"
#include "packages.h"
#include "support/fixtures.h"
#include "support/scriptedboxes.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using vemb::PackageChoice;
using vemb::TopicClassExport;
using vemb::TopicClassImport;
using Import = TopicClassImport::ImportOutcome;

// Gives each stored class as one tab-joined line, "02", tab, "021", tab, name, the same shape that
// sentClasses() builds, so the two can be compared as lists. The order is by plan and then by
// class code, which is not the order of sentClasses().
QStringList classes(rt::Transaction &tr) {
    return ctest::tableRows(tr, QStringLiteral("dfjhzdxx"), QStringLiteral("item_126, item_41_1"));
}
// Rows come back ordered by field name and then by code. codeRowsOf() has to sort its expected
// rows in the same way, or the lists would differ though the rows agree.
QStringList codeRows(rt::Transaction &tr) {
    return ctest::tableRows(tr, QStringLiteral("ktly_gjjh"), QStringLiteral("zddm, xxdm"));
}
// The code rows that the classes give, beside the rows of other fields.
QStringList codeRowsOf(const QStringList &classLines, const QStringList &others = {}) {
    // The plan code f[0] is dropped: "02", "021", "省级分类1" becomes "item_41_1", "021", "省级分类1". A
    // class is therefore known in ktly_gjjh by its class code alone.
    QStringList out = others;
    for (const QString &l : classLines) {
        const QStringList f = l.split(u'\t');
        out << QStringLiteral("item_41_1\t") + f[1] + u'\t' + f[2];
    }
    // Compares field name first and code second, as the query in codeRows() does. So an item_126
    // row stands before the item_41_1 rows, and code 0210 falls between 021 and 022.
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        const QStringList x = a.split(u'\t'), y = b.split(u'\t');
        return x[0] != y[0] ? x[0] < y[0] : x[1] < y[1];
    });
    return out;
}
// Every line must hold three tab-separated fields. Only dfjhzdxx is written, not the code rows in
// ktly_gjjh. A failed insert is reported and ends this helper, but the calling test runs on,
// because ASSERT_TRUE returns only from the function it stands in.
void insertClasses(rt::Transaction &tr, const QStringList &lines) {
    for (const QString &l : lines) {
        const QStringList f = l.split(u'\t');
        ASSERT_TRUE(tr.exec(QStringLiteral("insert into dfjhzdxx (item_126, item_41_1, xxmc) values (?, ?, ?)"),
                            {f[0], f[1], f[2]}))
            << qPrintable(tr.SQLErrText);
    }
}

// Works on its own copy, so the caller's list keeps its order. It is for comparing sets of lines
// where the order differs: text order puts 0210 right after 021, while sentClasses() counts from 1
// to 10.
QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

// The classes of the sending installation: class 10 of plan 02 beside class 1.
QStringList sentClasses() {
    QStringList out;
    // Both %1 marks take the same number, so i = 10 gives code 0210 with name 省级分类10. That code
    // has four characters, exactly the width the import still accepts.
    for (int i = 1; i <= 10; ++i)
        out << QStringLiteral("02\t02%1\t省级分类%1").arg(i);
    // Two kinds of quote are tried: curly ones inside a name, which need no quoting in the member,
    // and a straight one at the start of a name, which does. The latter is the last line, index
    // 11, which the tests below rely on.
    out << QStringLiteral("03\t031\t市级“科技”分类") << QStringLiteral("03\t032\t\"引号\"开头的分类");
    return out;
}

// Uses two connections with an installation each, so nothing can reach the receiver except through
// the package file.
TEST(ClassPackage, TravelsBetweenTwoInstallations) {
    rt::Transaction a, b;
    vtest::TempInstallation sender(a), receiver(b);
    ASSERT_TRUE(sender.ok());
    ASSERT_TRUE(receiver.ok());
    QTemporaryDir out, in;
    vtest::ScriptedBoxes boxes;
    insertClasses(a, sentClasses());
    // Code 021 is also in the package under another name. After the import the old name must be
    // gone, which shows that the table is replaced and not merged.
    insertClasses(b, {QStringLiteral("02\t021\t接收方原有分类")});
    // This row belongs to another field in the shared code table. Rebuilding the item_41_1 rows
    // has to leave it alone.
    ASSERT_TRUE(b.exec(QStringLiteral("insert into ktly_gjjh values ('item_126', '02', '省级计划')")));

    rt::DataStore rows;
    TopicClassExport ex(rows, a);
    // Ten classes of plan 02 and two of plan 03.
    ASSERT_EQ(ex.retrieve(), 12);
    // The blanks around the path are deliberate: exportTo() takes the field by reference and
    // writes back the trimmed path with a closing slash.
    QString field = u"  "_qs + out.path() + u" "_qs;
    ASSERT_EQ(ex.exportTo(field), TopicClassExport::Outcome::Exported) << qPrintable(boxes.lastText());
    EXPECT_EQ(field, out.path() + u'/');
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("系统提示信息"));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("导出的'地方课题来源二级分类'信息存放在") + out.path() +
                                    QStringLiteral("/目录下的dfjhxx.zip文件中。"));
    // The member stays beside the package; unzip sees exactly it.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("dfjhxx.TXT"), QStringLiteral("dfjhxx.zip")}));
    const QString zip = out.filePath(QStringLiteral("dfjhxx.zip"));
    // An outside program reads the package, so an error shared by our own packing and unpacking
    // can't hide. With -Z1 unzip prints bare member names, one to a line.
    EXPECT_EQ(ctest::run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip}), QByteArray("dfjhxx.TXT\n"));
    const QByteArray packed =
        ctest::run(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, QStringLiteral("dfjhxx.TXT")});
    EXPECT_EQ(packed, ctest::readFile(out.filePath(QStringLiteral("dfjhxx.TXT"))));
    // GBK, CR LF after every line; the name beginning with a quote is quoted.
    QStringList lines = sentClasses();
    // Expected quoting: the whole name is wrapped in quotes and each quote inside is doubled, so
    // "引号" at the start turns into three quotes, 引号 and two quotes.
    lines[11] = QStringLiteral("03\t032\t\"\"\"引号\"\"开头的分类\"");
    // Equal counts of CR LF and of LF mean that no line ends in a bare LF. Twelve of them for
    // twelve classes means that the last line is closed too.
    EXPECT_EQ(packed.count("\r\n"), 12);
    EXPECT_EQ(packed.count('\n'), 12);
    EXPECT_TRUE(packed.endsWith("\r\n"));
    // iconv decodes the member independently of our own GBK code and stops at bytes that aren't
    // GBK. The CRs are removed so that each line equals its source line.
    EXPECT_EQ(sorted(QString::fromUtf8(ctest::run(QStringLiteral("sh"),
                                                  {QStringLiteral("-c"),
                                                   QStringLiteral("iconv -f GBK -t UTF-8 '%1' | tr -d '\\r'")
                                                       .arg(out.filePath(QStringLiteral("dfjhxx.TXT")))}))
                         .split(u'\n', Qt::SkipEmptyParts)),
              sorted(lines));

    // The receiving installation gets it under another name's case.
    const QString received = in.filePath(QStringLiteral("DFJHXX.ZIP"));
    // Only the file name changes case; the member inside is still dfjhxx.TXT.
    ASSERT_TRUE(QFile::copy(zip, received));
    TopicClassImport im;
    EXPECT_FALSE(im.importEnabled());
    ASSERT_EQ(im.choosePackage(received, QStringLiteral("DFJHXX.ZIP")), PackageChoice::Outcome::Unpacked)
        << qPrintable(boxes.lastText());
    EXPECT_TRUE(im.importEnabled());
    EXPECT_EQ(im.folder(), in.path() + u'/');
    boxes.clear();
    // Answers the overwrite question with its first button. The default there is button 2, so
    // going on takes a deliberate choice.
    boxes.answer(1);
    ASSERT_EQ(im.runImport(b), Import::Imported) << qPrintable(boxes.lastText());
    // One box asks before the import and one reports after it; a further box would be an error.
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.calls()[0].title, QStringLiteral("系统提示信息"));
    EXPECT_EQ(boxes.calls()[0].text, QStringLiteral("导入信息将覆盖原有信息，继续吗？"));
    EXPECT_EQ(boxes.calls()[0].defaultButton, 2);
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("提示信息"));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("数据导入成功!!"));
    EXPECT_EQ(classes(b), classes(a));
    // Comparing b with a alone would miss a fault that both share, so the result is also held
    // against the lines first inserted.
    EXPECT_EQ(sorted(classes(b)), sorted(sentClasses()));
    // Thirteen rows are expected: one for each of the twelve classes and the item_126 row put in
    // beforehand. The receiver's old 021 row must not be among them.
    EXPECT_EQ(codeRows(b), codeRowsOf(sentClasses(), {QStringLiteral("item_126\t02\t省级计划")}));
    // A successful import uses up the choice, so the same package can't be run twice by a second
    // click.
    EXPECT_FALSE(im.importEnabled());
    EXPECT_EQ(im.successFlag(), QStringLiteral("S"));
    // The unpacked member must not be left lying beside the package the user chose.
    EXPECT_EQ(QDir(in.path()).entryList(QDir::Files), QStringList{QStringLiteral("DFJHXX.ZIP")});

    // Choosing the package again offers the import again.
    ASSERT_EQ(im.choosePackage(received, QStringLiteral("DFJHXX.ZIP")), PackageChoice::Outcome::Unpacked);
    EXPECT_TRUE(im.importEnabled());
}

TEST(ClassPackage, OlderArjPackageIsReadToo) {
    rt::Transaction tr;
    vtest::TempInstallation inst(tr);
    ASSERT_TRUE(inst.ok());
    QTemporaryDir dir;
    vtest::ScriptedBoxes boxes;
    // Both the package name and the member name differ in case from what the export writes.
    const QString arj = dir.filePath(QStringLiteral("Dfjhxx.Arj"));
    rt::ArchiveError err;
    // The first eleven classes are enough here; the twelfth, whose name begins with a quote, is
    // left out, so no field of this member needs quoting.
    ASSERT_TRUE(rt::packArchive(arj, rt::ArchiveFormat::Arj,
                                {rt::PackMember::fromBytes(QStringLiteral("DFJHXX.TXT"),
                                                           ctest::member(sentClasses().mid(0, 11)))},
                                rt::PackMode::Replace, &err))
        << qPrintable(err.message);
    TopicClassImport im;
    ASSERT_EQ(im.choosePackage(arj, QStringLiteral("Dfjhxx.Arj")), PackageChoice::Outcome::Unpacked)
        << qPrintable(boxes.lastText());
    boxes.answer(1);
    ASSERT_EQ(im.runImport(tr), Import::Imported) << qPrintable(boxes.lastText());
    EXPECT_EQ(sorted(classes(tr)), sorted(sentClasses().mid(0, 11)));
}

TEST(ClassPackage, ExportNeedsAWritableFolder) {
    rt::Transaction tr;
    vtest::TempInstallation inst(tr);
    ASSERT_TRUE(inst.ok());
    QTemporaryDir dir;
    vtest::ScriptedBoxes boxes;
    rt::DataStore rows;
    TopicClassExport ex(rows, tr);
    ex.retrieve();
    // A path that exists but is a file, not a folder, for the last case.
    ctest::writeFile(dir.filePath(QStringLiteral("a-file")), "x");
    struct Case {
        QString field;
        QString says;
    };
    // Blanks alone count as no folder, since the field is trimmed first. A path that was given but
    // can't be used gets a different message from one left empty.
    const std::vector<Case> cases = {
        {QString(), QStringLiteral("请选择导出文件目录")},
        {QStringLiteral("   "), QStringLiteral("请选择导出文件目录")},
        {dir.filePath(QStringLiteral("missing")), QStringLiteral("不存在或不能写入")},
        {dir.filePath(QStringLiteral("a-file")), QStringLiteral("不存在或不能写入")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.field));
        QString field = c.field;
        EXPECT_EQ(ex.exportTo(field), TopicClassExport::Outcome::NoDirectory);
        EXPECT_TRUE(boxes.lastText().contains(c.says)) << qPrintable(boxes.lastText());
        EXPECT_EQ(boxes.lastTitle(), QStringLiteral("系统提示信息"));
        // The refusal must not be followed by the message that names the finished package.
        EXPECT_FALSE(boxes.lastText().contains(QStringLiteral("dfjhxx.zip文件中")));
    }
    // Neither the member nor the package may have been written; only the file made above is there.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a-file")});
}

// An empty table gives a package of an empty member, which an import
// refuses, keeping what it had.
TEST(ClassPackage, EmptyTableGivesAPackageTheImportRefuses) {
    rt::Transaction tr;
    vtest::TempInstallation inst(tr);
    ASSERT_TRUE(inst.ok());
    QTemporaryDir dir;
    vtest::ScriptedBoxes boxes;
    rt::DataStore rows;
    TopicClassExport ex(rows, tr);
    EXPECT_EQ(ex.retrieve(), 0);
    QString field = dir.path();
    ASSERT_EQ(ex.exportTo(field), TopicClassExport::Outcome::Exported) << qPrintable(boxes.lastText());
    // No rows means zero bytes, without even a line end.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("dfjhxx.TXT"))).size(), 0);

    // Inserted after the export, so that the package stays empty while the table has something to
    // lose.
    insertClasses(tr, {QStringLiteral("02\t021\t原有分类")});
    TopicClassImport im;
    ASSERT_EQ(im.choosePackage(ex.packagePath(), QStringLiteral("dfjhxx.zip")), PackageChoice::Outcome::Unpacked);
    boxes.answer(1);
    // The question is answered with OK, so the refusal comes from the empty member and not from a
    // cancel.
    EXPECT_EQ(im.runImport(tr), Import::Empty);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("数据导入失败!"))) << qPrintable(boxes.lastText());
    EXPECT_EQ(classes(tr), QStringList{QStringLiteral("02\t021\t原有分类")});
    // Unlike a success, a refused import keeps the package chosen and the import on offer.
    EXPECT_TRUE(im.importEnabled());
}

// Starts each test with two classes of plan 02 and their code rows, and keeps a copy of both
// tables for expectUnchanged() to compare with.
class ClassImport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        ASSERT_TRUE(dir.isValid());
        insertClasses(tr, {QStringLiteral("02\t021\t原有分类甲"), QStringLiteral("02\t022\t原有分类乙")});
        rt::Transaction &t = tr;
        vemb::RowWriter w(t);
        // insertClasses() fills dfjhzdxx only. The code rows are built here, before the copies are
        // taken, so that a lost or altered code row shows up later.
        ASSERT_TRUE(vemb::rebuildClassCodeRows(w));
        before = classes(tr);
        codeRowsBefore = codeRows(tr);
    }
    // Writes a zip with a single member into the test's folder and returns its path. Another
    // memberName makes a package in which the import can't find what it looks for.
    QString package(const QString &name, const QByteArray &member, const QString &memberName = u"dfjhxx.TXT"_qs) {
        return ctest::writeZip(dir.path(), name, {{memberName, member}});
    }
    // Besides the contents of both tables, a refused import must not leave a transaction open on
    // the connection.
    void expectUnchanged() {
        EXPECT_EQ(classes(tr), before);
        EXPECT_EQ(codeRows(tr), codeRowsBefore);
        EXPECT_FALSE(tr.inTransaction());
    }

    // Order matters: inst is constructed with tr, so tr has to be declared before it, and is
    // destroyed after it.
    rt::Transaction tr;
    vtest::TempInstallation inst{tr};
    QTemporaryDir dir;
    vtest::ScriptedBoxes boxes;
    TopicClassImport im;
    QStringList before, codeRowsBefore;
};

TEST_F(ClassImport, BadPackagesAndMembersChangeNothing) {
    struct Case {
        const char *what;
        const char *chosen;
        std::function<QByteArray()> member;
        const char *memberName;
        bool cut;
        // Tells which stage must refuse: false means choosePackage() itself, true means that the
        // package unpacks and runImport() turns down its contents.
        bool unpacks;
        // Each of these pieces must occur in the last box, so a message has to name the right
        // line, column and reason.
        QStringList says;
    };
    // Limits are counted in GBK bytes: 51 characters of two bytes make 102, just over the 100 of
    // xxmc, and 02100 has five against four. Byte 81 opens a two-byte GBK character that 20 can't
    // complete. One class code in two plans is refused because the code rows don't carry the plan.
    const std::vector<Case> cases = {
        {"a copy's name", "dfjhxx(1).zip", [] { return ctest::member(sentClasses()); }, "dfjhxx.TXT", false, false,
         {"所选文件非信息文件，请重新选择！"}},
        {"the member itself", "dfjhxx.txt", [] { return ctest::member(sentClasses()); }, "dfjhxx.TXT", false, false,
         {"所选文件非信息文件，请重新选择！"}},
        {"no member", "dfjhxx.zip", [] { return ctest::member(sentClasses()); }, "other.TXT", false, false,
         {"文件未被成功解包！", "dfjhxx.txt"}},
        {"a truncated zip", "dfjhxx.zip", [] { return ctest::member(sentClasses()); }, "dfjhxx.TXT", true, false,
         {"文件未被成功解包！"}},
        {"a field missing", "dfjhxx.zip", [] { return ctest::member({"02\t021\t甲", "02\t022"}); }, "dfjhxx.TXT",
         false, true, {"数据导入失败!", "dfjhxx.TXT", "第2行", "应有3个字段，实有2个"}},
        {"a class code of five characters", "dfjhxx.zip", [] { return ctest::member({"02\t02100\t甲"}); },
         "dfjhxx.TXT", false, true, {"第1行第2列（item_41_1）", "超过了规定的4字节"}},
        {"one class code in two plans", "dfjhxx.zip", [] { return ctest::member({"02\t021\t甲", "03\t021\t乙"}); },
         "dfjhxx.TXT", false, true, {"第2行第2列（item_41_1）", "与第1行重复"}},
        {"a repeated key", "dfjhxx.zip", [] { return ctest::member({"02\t021\t甲", "02\t021\t乙"}); }, "dfjhxx.TXT",
         false, true, {"第2行第1列（item_126）", "与第1行重复"}},
        {"bytes that are not GBK", "dfjhxx.zip", [] { return QByteArray("02\t021\t\x81\x20\r\n"); }, "dfjhxx.TXT",
         false, true, {"第1行", "不是GBK"}},
        {"a name wider than 100 bytes", "dfjhxx.zip",
         [] { return ctest::member({"02\t021\t" + QString(51, QChar(0x540d))}); }, "dfjhxx.TXT", false, true,
         {"第1行第3列（xxmc）", "超过了规定的100字节"}},
        {"only line ends", "dfjhxx.zip", [] { return QByteArray("\r\n"); }, "dfjhxx.TXT", false, true,
         {"数据导入失败!", "没有数据"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString path = package(QString::fromLatin1(c.chosen), c.member(), QString::fromLatin1(c.memberName));
        // A zip keeps its directory at the end of the file, so losing the last 30 bytes damages it
        // while the start stays intact.
        if (c.cut) {
            const QByteArray whole = ctest::readFile(path);
            ctest::writeFile(path, whole.left(whole.size() - 30));
        }
        boxes.clear();
        // A new object for each case, so that no earlier choice carries over.
        TopicClassImport w;
        const PackageChoice::Outcome o = w.choosePackage(path, QString::fromLatin1(c.chosen));
        if (c.unpacks) {
            ASSERT_EQ(o, PackageChoice::Outcome::Unpacked) << qPrintable(boxes.lastText());
            // Without this answer the run would stop at the question, and the member's contents
            // would not be put to the test.
            boxes.answer(1);
            EXPECT_NE(w.runImport(tr), Import::Imported);
            EXPECT_TRUE(w.importEnabled());
        } else {
            EXPECT_NE(o, PackageChoice::Outcome::Unpacked);
            EXPECT_FALSE(w.importEnabled());
        }
        EXPECT_EQ(boxes.lastTitle(), QStringLiteral("提示信息"));
        for (const QString &s : c.says)
            EXPECT_TRUE(boxes.lastText().contains(s)) << qPrintable(boxes.lastText()) << " lacks " << qPrintable(s);
        expectUnchanged();
    }
}

TEST_F(ClassImport, FailedWriteRollsBackTheReplacement) {
    // Both rows are well formed and pass the import's own checks; the database refuses the second
    // on insert. The failure thus falls within the replacement, and the old classes and code rows
    // must come back by rollback.
    ASSERT_TRUE(tr.exec(QStringLiteral("create trigger no_bad before insert on dfjhzdxx when new.xxmc = '坏' "
                                       "begin select raise(abort, 'refused'); end")));
    ASSERT_EQ(im.choosePackage(package(u"dfjhxx.zip"_qs, ctest::member({"03\t031\t好", "03\t032\t坏"})),
                               u"dfjhxx.zip"_qs),
              PackageChoice::Outcome::Unpacked);
    boxes.answer(1);
    EXPECT_EQ(im.runImport(tr), Import::Failed);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("数据导入失败!"))) << qPrintable(boxes.lastText());
    EXPECT_NE(boxes.lastText(), QStringLiteral("数据导入成功!!"));
    expectUnchanged();
    EXPECT_TRUE(im.importEnabled());
}

TEST_F(ClassImport, EveryChoiceStartsAfresh) {
    const QString good = package(u"dfjhxx.zip"_qs, ctest::member(sentClasses()));
    ASSERT_EQ(im.choosePackage(good, u"dfjhxx.zip"_qs), PackageChoice::Outcome::Unpacked);

    // A cancelled dialog: no path, nothing to import.
    EXPECT_EQ(im.choosePackage(QString(), QString()), PackageChoice::Outcome::Cancelled);
    EXPECT_TRUE(im.path().isEmpty());
    EXPECT_FALSE(im.importEnabled());
    // After a cancel there is no path, hence NoFile. After the refused name below, the answer is
    // NotUnpacked, with a message of its own.
    EXPECT_EQ(im.runImport(tr), Import::NoFile);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("请先选择导入文件"));

    // A refused name after a good package: the good one is not imported.
    ASSERT_EQ(im.choosePackage(good, u"dfjhxx.zip"_qs), PackageChoice::Outcome::Unpacked);
    // No jgb.zip was ever created: the name is judged before the file is looked at.
    EXPECT_EQ(im.choosePackage(dir.filePath(u"jgb.zip"_qs), u"jgb.zip"_qs), PackageChoice::Outcome::WrongName);
    EXPECT_EQ(im.runImport(tr), Import::NotUnpacked);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("文件未被成功解包，不能进行导入操作"));

    // Cancel to the question.
    ASSERT_EQ(im.choosePackage(good, u"dfjhxx.zip"_qs), PackageChoice::Outcome::Unpacked);
    // Cleared so that the count covers this run only. No answer is scripted, and the single box
    // shows that a cancel ends the run without a further message.
    boxes.clear();
    EXPECT_EQ(im.runImport(tr), Import::Cancelled);
    EXPECT_EQ(boxes.count(), 1);
    // Covers the earlier attempts too, as none of them was allowed to write.
    expectUnchanged();
}

} // namespace
