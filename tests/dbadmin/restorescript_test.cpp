// The restore script of the older restore windows.

#include "dbadmin/restorescript.h"
#include "runtime/fileops.h"
#include "support/printers.h"
#include "support/files.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using vtest::readFile;

// The comparison drops surrounding blanks but keeps to case, so " vemb.db" passes and "VEMB.DB"
// does not.
TEST(RestoreScript, NamesAndPaths) {
    for (const auto &[name, ok] : std::vector<std::pair<const char *, bool>>{
             {"vemb.db", true}, {" vemb.db", true}, {"VEMB.DB", false}, {"vemb10.db", false}, {"", false}})
        EXPECT_EQ(vemb::isOldBackupFileName(QString::fromUtf8(name)), ok) << name;
    // The folder is trimmed before the name is added, and a root gives "/vemb.db" without a
    // doubled slash.
    EXPECT_EQ(vemb::oldBackupPath(QStringLiteral(" /media/usb ")), QStringLiteral("/media/usb/vemb.db"));
    EXPECT_EQ(vemb::oldBackupPath(QStringLiteral("/")), QStringLiteral("/vemb.db"));
}

// A failure text may hold %1, which the test replaces with the script's path before comparing.
struct ScriptCase {
    const char *name;
    const char *body;      // nullptr: no script
    bool executable;
    bool backupThere;
    int timeoutMs;
    const char *failure;   // the start of the failure text, nullptr for success
};

TEST(RestoreScript, RunsWithThePathAsItsOnlyArgumentAndReportsFailures) {
    const std::vector<ScriptCase> cases = {
        {"success", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > args.txt\n", true, true, 0, nullptr},
        {"a script without the execute bit", "printf '%s|%s' \"$#\" \"$1\" > args.txt\n", false, true, 0,
         nullptr},
        {"a failing script", "#!/bin/sh\necho 没有权限 >&2\nexit 3\n", true, true, 0,
         "数据恢复程序 %1 执行失败（退出码 3）。没有权限"},
        {"a script that does not end", "#!/bin/sh\nexec sleep 30\n", true, true, 300, "数据恢复程序 %1 运行超时"},
        {"no script", nullptr, true, true, 0, "没有找到数据恢复程序 %1"},
        {"no backup file", "#!/bin/sh\n", true, false, 0, "备份数据文件不存在："},
    };
    // Each round makes new folders, so an args.txt written by one case cannot satisfy the next.
    for (const ScriptCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir app, drive;
        const QString script = rt::joinPath(app.path(), QStringLiteral("sjhf.sh"));
        // A path that a shell would split and run.
        const QString backup = rt::joinPath(drive.path(), QStringLiteral("a b;touch x/vemb.db"));
        QDir(drive.path()).mkpath(QStringLiteral("a b;touch x"));
        if (c.backupThere) {
            ASSERT_TRUE(rt::writeFileAtomically(backup, "db"));
        }
        if (c.body) {
            ASSERT_TRUE(rt::writeFileAtomically(script, c.body));
            QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              (c.executable ? QFileDevice::ExeOwner : QFileDevice::Permissions()));
        }
        // The check comes first and the run follows only if it found nothing. Both return an
        // optional that is empty on success, so n ends up holding the first failure. The missing
        // script and the missing backup file are cases of their own.
        auto n = vemb::checkRestoreScript(script, backup);
        if (!n)
            n = vemb::runRestoreScript(script, backup, c.timeoutMs);
        if (!c.failure) {
            EXPECT_FALSE(n) << qPrintable(n->text);
            // The script prints its argument count, a bar and the first argument, so "1|" followed
            // by the path proves that the path arrived unsplit. It writes args.txt by a relative
            // name, so finding it here also proves that the script ran in its own folder.
            EXPECT_EQ(readFile(rt::joinPath(app.path(), QStringLiteral("args.txt"))), ("1|" + backup).toUtf8());
        } else {
            ASSERT_TRUE(n);
            EXPECT_TRUE(n->text.startsWith(QString::fromUtf8(c.failure).replace(QStringLiteral("%1"), script)))
                << qPrintable(n->text);
        }
        EXPECT_FALSE(QFileInfo::exists(rt::joinPath(app.path(), QStringLiteral("x"))));
    }
}

} // namespace
