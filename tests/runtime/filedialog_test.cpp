// The file-open dialog's filter and its scripted answers.

#include "runtime/ui/filedialog.h"
#include "runtime/ui/translations.h"
#include "support/printers.h"
#include "support/wait.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QTreeView>
#include <QDir>
#include <QFileInfo>
#include <QDateTime>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Whether the Qt filter lets a name through, as QFileDialog reads it.
bool shows(const QString &nameFilter, const QString &name) {
    // The capture is anchored at the end of the entry and allows no nested parentheses, so "DB
    // files(*.DB) (*.[dD][bB])" yields the second group, not the one in the label.
    static const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)$"));
    for (const QString &entry : nameFilter.split(QStringLiteral(";;"))) {
        // An entry without a closing group captures an empty string and so matches nothing. The
        // converted wildcard is anchored at both ends, which is why *.[dD][bB] rejects
        // vemb10.db.bak.
        for (const QString &p : patterns.match(entry).captured(1).split(u' ', Qt::SkipEmptyParts))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch())
                return true;
    }
    return false;
}

TEST(FileDialog, PatternsMatchNamesInEitherCase) {
    struct Case {
        const char *filter;
        const char *qt;
        std::vector<std::pair<const char *, bool>> names;
    };
    // The input alternates label and pattern, split by commas; the label keeps its own parentheses
    // and the pattern follows as a second group. Each letter turns into a two-case class. In the
    // last case both *.txt and *.TXT become the same class, and the repeat is kept.
    const std::vector<Case> cases = {
        {"DB files(*.DB),*.DB", "DB files(*.DB) (*.[dD][bB])",
         {{"vemb10.db", true}, {"VEMB10.DB", true}, {"vemb10.db.bak", false}, {"vemb.txt", false}}},
        {"files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ", "files(*.ZIP) (*.[zZ][iI][pP]);;files(*.ARJ) (*.[aA][rR][jJ])",
         {{"jgb.zip", true}, {"jgb.Arj", true}, {"jgb.rar", false}}},
        {"文本文件,*.txt;*.TXT", "文本文件 (*.[tT][xX][tT] *.[tT][xX][tT])", {{"代码.Txt", true}}},
    };
    for (const Case &c : cases) {
        const QString qt = rt::qtNameFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(qt, QString::fromUtf8(c.qt));
        for (const auto &[name, shown] : c.names)
            EXPECT_EQ(shows(qt, QString::fromUtf8(name)), shown) << c.filter << " " << name;
    }
}

// The dialog a user meets: Qt's texts in Chinese, each file type as the
// caller wrote it, once, and the names of that type in either case.
TEST(FileDialog, TheDialogSpeaksChineseAndShowsEachFilterOnce) {
    ASSERT_TRUE(rt::installQtTranslations()) << "Qt's Chinese translations are not installed";
    QTemporaryDir dir;
    // The rar file matches neither type, so it would raise the row count awaited below if the
    // filter let it through.
    for (const char *name : {"jgb.zip", "JGB2.ZIP", "notes.rar"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The dialog is built directly from a request here, so the test has to derive nameFilter from
    // filter itself.
    rt::FileOpenRequest req;
    req.title = QStringLiteral("导入文件选择:");
    req.filter = QStringLiteral("files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ");
    req.nameFilter = rt::qtNameFilter(req.filter);
    req.directory = dir.path();
    std::unique_ptr<QFileDialog> dlg(rt::createFileOpenDialog(req));
    dlg->show();

    // These are the object names Qt gives the parts of its own widget dialog. A native dialog
    // would have no such children, findChild would return null, and the assertion stops the test
    // before the pointer is used.
    auto *types = dlg->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    ASSERT_TRUE(types);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i)
        shown << types->itemText(i);
    // The combo box drops the trailing pattern group: "files(*.ZIP) (*.[zZ][iI][pP])" is shown as
    // "files(*.ZIP)".
    EXPECT_EQ(shown, (QStringList{QStringLiteral("files(*.ZIP)"), QStringLiteral("files(*.ARJ)")}));

    auto *lookIn = dlg->findChild<QLabel *>(QStringLiteral("lookInLabel"));
    auto *fileName = dlg->findChild<QLabel *>(QStringLiteral("fileNameLabel"));
    auto *buttons = dlg->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(lookIn && fileName && buttons);
    EXPECT_TRUE(lookIn->text().contains(QStringLiteral("查找范围"))) << qPrintable(lookIn->text());
    EXPECT_TRUE(fileName->text().contains(QStringLiteral("文件名"))) << qPrintable(fileName->text());
    // Only part of the text is compared, so a keyboard mnemonic around the word does not matter.
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Open)->text().contains(QStringLiteral("打开")));
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("取消")));

    // The print dialog speaks the same language.
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("打印"));

    // Both zip files are listed, whatever the case of their names.
    auto *list = dlg->findChild<QListView *>(QStringLiteral("listView"));
    ASSERT_TRUE(list);
    // Qt's file system model fills in the background, so the rows are not there right after
    // show(). They are counted under the view's root index, the directory being shown.
    VEMB_WAIT_FOR(list->model()->rowCount(list->rootIndex()) == 2);
    QStringList names;
    for (int r = 0; r < 2; ++r)
        names << list->model()->index(r, 0, list->rootIndex()).data().toString();
    // Sorting by code unit puts capitals first, so the expected order does not depend on how the
    // view sorts.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("JGB2.ZIP"), QStringLiteral("jgb.zip")}));
}

// Whatever the environment's locale, Qt's own dialogs show Chinese: the
// kind of a folder in the detail view, its date in the Chinese form, the
// default locale the widgets take.
TEST(FileDialog, TheDialogIsChineseWhateverTheEnvironmentsLocale) {
    ASSERT_TRUE(rt::installQtTranslations()) << "Qt's Chinese translations are not installed";
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(QLocale().territory(), QLocale::China);
    // The third argument is the disambiguation text; context, source text and this must agree with
    // the catalogue entry for the lookup to find it.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
              QStringLiteral("文件夹"));
    QTemporaryDir dir;
    // Name filters leave folders visible, so this one is listed beside the zip file and two rows
    // are expected.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("备份")));
    {
        // The inner scope closes the file, so both bytes are on disk before the dialog reads its
        // size.
        QFile f(dir.filePath(QStringLiteral("jgb.zip")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK");
    }
    rt::FileOpenRequest req;
    req.title = QStringLiteral("导入文件选择:");
    req.filter = QStringLiteral("files(*.ZIP),*.ZIP");
    req.nameFilter = rt::qtNameFilter(req.filter);
    req.directory = dir.path();
    std::unique_ptr<QFileDialog> dlg(rt::createFileOpenDialog(req));
    // The detail view is the one with columns: name 0, size 1, kind 2 and date 3.
    dlg->setViewMode(QFileDialog::Detail);
    dlg->show();
    auto *tree = dlg->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_TRUE(tree);
    VEMB_WAIT_FOR(tree->model()->rowCount(tree->rootIndex()) == 2);
    QModelIndex row, file;
    // The row order is not assumed. Whatever is not jgb.zip goes to row, so its name is checked
    // separately below.
    for (int r = 0; r < 2; ++r) {
        const QModelIndex i = tree->model()->index(r, 0, tree->rootIndex());
        (i.data().toString() == u"jgb.zip" ? file : row) = i;
    }
    ASSERT_TRUE(row.isValid() && file.isValid());
    // The size is compared with the Chinese locale's own wording for two bytes; the next check
    // rules out the English unit.
    EXPECT_EQ(file.siblingAtColumn(1).data().toString(), QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(2));
    EXPECT_FALSE(file.siblingAtColumn(1).data().toString().contains(QStringLiteral("byte")));
    EXPECT_EQ(row.data().toString(), QStringLiteral("备份"));
    EXPECT_EQ(row.siblingAtColumn(2).data().toString(), QStringLiteral("文件夹"));
    // The expected date is read back from the disk, so no clock value is fixed. Nothing is written
    // inside the folder after it is made, so its time stays put.
    const QDateTime modified = QFileInfo(dir.filePath(QStringLiteral("备份"))).lastModified();
    EXPECT_EQ(row.siblingAtColumn(3).data().toString(),
              QLocale(QLocale::Chinese, QLocale::China).toString(modified, QLocale::ShortFormat));
    EXPECT_EQ(tree->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("修改日期"));
}

TEST(FileDialog, AnswersComeFromTheHandler) {
    // The handler copies each request here, so after a call it holds what that call passed on.
    rt::FileOpenRequest seen;
    auto previous = rt::setFileOpenHandler([&](const rt::FileOpenRequest &r) -> std::optional<QString> {
        seen = r;
        return r.title == u"cancel" ? std::nullopt : std::optional<QString>(QStringLiteral("/media/usb/备份/vemb10.db"));
    });
    // Both start with a value that must be overwritten, by the chosen file first and by the
    // cancelled call later.
    QString path = QStringLiteral("stale"), name = QStringLiteral("stale");
    // A chosen file returns 1, with the full path in path and its last part in name.
    EXPECT_EQ(rt::GetFileOpenName(QStringLiteral("导入文件选择:"), path, name, QStringLiteral("DB"),
                                  QStringLiteral("DB files(*.DB),*.DB")),
              1);
    EXPECT_EQ(path, QStringLiteral("/media/usb/备份/vemb10.db"));
    EXPECT_EQ(name, QStringLiteral("vemb10.db"));
    EXPECT_EQ(seen.extension, QStringLiteral("DB"));
    // An empty optional from the handler counts as cancelling: the result is 0 and both strings
    // are emptied, not left at the earlier choice.
    EXPECT_EQ(rt::GetFileOpenName(QStringLiteral("cancel"), path, name), 0);
    EXPECT_EQ(path, QString());
    EXPECT_EQ(name, QString());
    // The next dialog starts where the last file was chosen.
    EXPECT_EQ(seen.directory, QStringLiteral("/media/usb/备份"));
    // The handler refers to the local variable seen, so it must be replaced before the test
    // returns. The checks above are all EXPECT, which do not leave early.
    rt::setFileOpenHandler(previous);
}

} // namespace
