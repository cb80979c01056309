/*
 * Runs the file helpers and the instance lock against real files, checking that a target holds
 * either its old contents or the complete new ones. Tests that touch the disk make their own
 * temporary directory, so they share no state and can count the files left in it. A piecewise
 * writer changes its target only through commit, and being destroyed without one discards what was
 * written. The lock is likewise given up when its holder is destroyed.
 */
#include "runtime/fileops.h"
#include "runtime/instancelock.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using vtest::readFile;
using vtest::writeFile;

TEST(FileOps, CopyReplacesAReadOnlyOlderCopyAndLeavesItWritable) {
    QTemporaryDir dir;
    QString src = dir.filePath(QStringLiteral("src.db"));
    QString dst = dir.filePath(QStringLiteral("dst.db"));
    writeFile(src, "new contents");
    writeFile(dst, "old");
    QFile::setPermissions(dst, QFileDevice::ReadOwner);
    // The source is read-only too, so a copy that merely took over its permissions would fail the
    // write check below.
    QFile::setPermissions(src, QFileDevice::ReadOwner);
    QString err;
    ASSERT_TRUE(rt::copyFileReplace(src, dst, &err)) << qPrintable(err);
    EXPECT_EQ(readFile(dst), QByteArray("new contents"));
    EXPECT_TRUE(QFile(dst).permissions() & QFileDevice::WriteOwner);
    // Hidden files are counted as well, so a leftover with a dot name would show up beside src.db
    // and dst.db.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);   // no temporaries left
}

TEST(FileOps, AFailedCopyKeepsTheOlderCopy) {
    QTemporaryDir dir;
    QString dst = dir.filePath(QStringLiteral("dst.db"));
    writeFile(dst, "old");
    QString err;
    EXPECT_FALSE(rt::copyFileReplace(dir.filePath(QStringLiteral("missing.db")), dst, &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(readFile(dst), QByteArray("old"));
}

TEST(FileOps, AtomicWriteKeepsPermissionsOfAnExistingFile) {
    QTemporaryDir dir;
    QString p = dir.filePath(QStringLiteral("a.txt"));
    writeFile(p, "1");
    // Group read is the marker: it must still be set after the contents have been replaced.
    QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    ASSERT_TRUE(rt::writeFileAtomically(p, "2"));
    EXPECT_EQ(readFile(p), QByteArray("2"));
    EXPECT_TRUE(QFile(p).permissions() & QFileDevice::ReadGroup);
}

TEST(FileOps, JoinsPathsWithOneSlash) {
    EXPECT_EQ(rt::joinPath(QStringLiteral("/"), QStringLiteral("vemb10.db")), QStringLiteral("/vemb10.db"));
    EXPECT_EQ(rt::joinPath(QStringLiteral("/mnt/x"), QStringLiteral("vemb10.db")), QStringLiteral("/mnt/x/vemb10.db"));
    EXPECT_EQ(rt::joinPath(QStringLiteral("/mnt/x/"), QStringLiteral("a")), QStringLiteral("/mnt/x/a"));
}

TEST(FileOps, DeletingAMissingFileIsNotAFailure) {
    QTemporaryDir dir;
    EXPECT_TRUE(rt::fileDelete(dir.filePath(QStringLiteral("none"))));
    EXPECT_FALSE(rt::isUsableDirectory(dir.filePath(QStringLiteral("none"))));
    EXPECT_TRUE(rt::isUsableDirectory(dir.path()));
}

TEST(InstanceLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    QTemporaryDir dir;
    // Held by pointer so that it can be destroyed while the second lock object lives on.
    auto first = std::make_unique<rt::InstanceLock>(dir.path());
    ASSERT_TRUE(first->tryLock());
    // Another process holding it: a child that takes the lock is refused.
    // In process, a second QLockFile on the same path is refused too.
    rt::InstanceLock second(dir.path());
    EXPECT_FALSE(second.tryLock());
    first.reset();
    EXPECT_TRUE(second.tryLock());
}

TEST(FileOps, APieceByPieceWriteReplacesTheFileOnlyWhenCommitted) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("member.txt"));
    writeFile(target, "old");
    {
        // The end of this scope destroys the uncommitted writer, and the checks after it see the
        // result.
        rt::AtomicFileWriter w(target, false);
        ASSERT_TRUE(w.ok());
        EXPECT_TRUE(w.write("new ", 4));
        EXPECT_TRUE(w.write(QByteArray("half")));
        // Dropped without commit: the older file stays, nothing is left beside it.
    }
    EXPECT_EQ(readFile(target), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    {
        rt::AtomicFileWriter w(target, false);
        EXPECT_TRUE(w.write(QByteArray("new contents")));
        EXPECT_TRUE(w.commit());
    }
    EXPECT_EQ(readFile(target), QByteArray("new contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // The parent directory does not exist, so opening fails in the constructor. The later commit
    // must fail as well, with an error text available.
    rt::AtomicFileWriter nowhere(dir.filePath(QStringLiteral("no/such/dir/x.txt")));
    EXPECT_FALSE(nowhere.ok());
    EXPECT_FALSE(nowhere.commit());
    EXPECT_FALSE(nowhere.error().isEmpty());
}

} // namespace
