// The arj program: found on the search path (or as set), run with an
// argument list (never a shell) in a private temporary folder and waited
// for, to extract the expected members one at a time and to pack.

#include "formats/archive_p.h"

#include "formats/codec.h"
#include "runtime/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {
namespace archive_detail {
namespace {

// How long the arj program may take before it is stopped.
constexpr int kArjTimeoutMs = 10 * 60 * 1000;

QString g_arjProgram;
// The arj program to run, or "" with err set.
QString resolveArj(ArchiveError *err) {
    const QString set = g_arjProgram;
    QString program = set.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("arj")) : set;
    if (!program.isEmpty()) {
        QFileInfo fi(program);
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    fail(err, Kind::ArjMissing,
         set.isEmpty() ? QStringLiteral("找不到 arj 程序，不能处理 arj 格式的压缩文件（请安装 arj）")
                       : QStringLiteral("找不到 arj 程序 %1，不能处理 arj 格式的压缩文件").arg(shownPath(set)));
    return {};
}

// The last lines the program printed, for a failure message.
QString outputTail(const QByteArray &output) {
    QStringList lines;
    for (const QByteArray &l : output.split('\n')) {
        const QString t = QString::fromLocal8Bit(l).trimmed();
        if (!t.isEmpty())
            lines << t;
    }
    while (lines.size() > 3)
        lines.removeFirst();
    return lines.join(QStringLiteral("；"));
}

// Runs arj with args in workDir, stdin closed, waited for.  fileLimit caps
// every file the program writes (0: no cap).
bool runArj(const QStringList &args, const QString &workDir, qint64 fileLimit, QByteArray &output, bool &tooLarge,
            ArchiveError *err) {
    tooLarge = false;
    const QString program = resolveArj(err);
    if (program.isEmpty())
        return false;
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    if (fileLimit > 0) {
        p.setChildProcessModifier([fileLimit] {
            struct rlimit rl;
            rl.rlim_cur = rl.rlim_max = static_cast<rlim_t>(fileLimit);
            ::setrlimit(RLIMIT_FSIZE, &rl);
        });
    }
    p.start();
    if (!p.waitForStarted())
        return fail(err, Kind::ArjMissing,
                    QStringLiteral("不能启动 arj 程序 %1：%2").arg(shownPath(program), p.errorString()));
    if (!p.waitForFinished(kArjTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        return fail(err, Kind::ArjFailed, QStringLiteral("arj 程序在规定时间内未能完成，已停止"));
    }
    output = p.readAll();
    if (p.exitStatus() != QProcess::NormalExit) {
        tooLarge = fileLimit > 0;
        return fail(err, Kind::ArjFailed, QStringLiteral("arj 程序异常终止"));
    }
    if (p.exitCode() != 0)
        return fail(err, Kind::ArjFailed,
                    QStringLiteral("arj 程序执行出错（返回码 %1）：%2").arg(p.exitCode()).arg(outputTail(output)));
    return true;
}

// A file name in a folder, read back as raw bytes (the arj program writes
// the stored bytes as they are).
struct DiskFile {
    QByteArray rawPath;
    QString name;
    qint64 size = 0;
    bool regular = false;
};

std::vector<DiskFile> listFolder(const QString &dir) {
    std::vector<DiskFile> out;
    const QByteArray d = QFile::encodeName(dir);
    DIR *h = ::opendir(d.constData());
    if (!h)
        return out;
    while (dirent *de = ::readdir(h)) {
        const QByteArray raw(de->d_name);
        if (raw == "." || raw == "..")
            continue;
        DiskFile f;
        f.rawPath = d + '/' + raw;
        f.name = decodeStoredName(raw);
        struct stat st {};
        if (::lstat(f.rawPath.constData(), &st) == 0) {
            f.regular = S_ISREG(st.st_mode);
            f.size = st.st_size;
        }
        out.push_back(f);
    }
    ::closedir(h);
    return out;
}

// Reads a file the program wrote, at most limit bytes (more is a damaged
// member), through the member's screen.  False with err set by the screen,
// or with err untouched for a file that cannot be read or is too long.
bool readRawFile(const QByteArray &rawPath, qint64 limit, QByteArray &bytes, MemberScreen *screen,
                 const QString &member, ArchiveError *err) {
    const int fd = ::open(rawPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bytes.clear();
    bytes.reserve(static_cast<qsizetype>(limit));
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || bytes.size() + n > limit) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!screened(screen, QByteArrayView(buf, n), member, err)) {
            ok = false;
            break;
        }
        bytes.append(buf, n);
    }
    ::close(fd);
    return ok;
}

} // namespace

std::optional<UnpackedArchive> unpackArj(const QString &path, const std::vector<ExpectedMember> &expected,
                                         ArchiveError *err, const UnpackOptions &options) {
    std::vector<Entry> entries;
    bool volumeArchive = false;
    if (!arjEntries(path, entries, volumeArchive, err))
        return std::nullopt;
    std::vector<int> found;
    if (!matchExpected(entries, expected, options, found, err))
        return std::nullopt;
    UnpackedArchive result;
    result.format = ArchiveFormat::Arj;
    for (const ExpectedMember &m : expected)
        result.members.push_back({m.name, {}, {}, false});
    bool any = false;
    for (int i : found)
        any = any || i >= 0;
    if (!any)
        return result;

    // The program works on a copy in a folder of its own, so neither the
    // package's folder nor odd characters in its path play any part.
    QTemporaryDir work;
    if (!work.isValid())
        return refuse(err, Kind::WriteFailed, QStringLiteral("不能建立临时目录：%1").arg(work.errorString()));
    const QString copy = work.filePath(QStringLiteral("package.arj"));
    const QString outDir = work.filePath(QStringLiteral("out"));
    QString why;
    if (!copyFileReplace(path, copy, &why))
        return refuse(err, Kind::Unreadable, QStringLiteral("不能读取文件 %1：%2").arg(shownPath(path), why));
    if (!QDir().mkdir(outDir))
        return refuse(err, Kind::WriteFailed, QStringLiteral("不能建立临时目录 %1").arg(shownPath(outDir)));
    // Only the expected members are extracted, one at a time, each into
    // a folder of its own and held to the size its header gave (a file
    // the program writes beyond it stops the program), so that nothing
    // else of the archive reaches the disk and the limits judged on the
    // headers hold for what comes out.
    for (size_t i = 0; i < expected.size(); ++i) {
        if (found[i] < 0)
            continue;
        const Entry &e = entries[static_cast<size_t>(found[i])];
        // The name is given to the program as it is stored: one that it
        // would take as a switch, a list file or a pattern is not asked for.
        if (e.stored.startsWith(u'-') || e.stored.startsWith(u'!') || e.stored.contains(u'*') || e.stored.contains(u'?'))
            return refuse(err, Kind::UnsafeName,
                          QStringLiteral("压缩文件中的文件名“%1”不安全，不能解包").arg(messageHead(e.stored)),
                          expected[i].name);
        const QString memberDir = QStringLiteral("out/%1/").arg(i);
        if (!QDir().mkpath(work.filePath(memberDir)))
            return refuse(err, Kind::WriteFailed, QStringLiteral("不能建立临时目录 %1").arg(shownPath(work.filePath(memberDir))));
        QByteArray output;
        bool tooLarge = false;
        if (!runArj({QStringLiteral("e"), QStringLiteral("-y"), QStringLiteral("package.arj"), memberDir, e.stored},
                    work.path(), e.size + 1, output, tooLarge, err)) {
            if (tooLarge)
                fail(err, Kind::Oversized,
                     QStringLiteral("压缩文件中的 %1 解出的内容超过了其文件头所记的 %2 字节").arg(e.stored).arg(e.size),
                     expected[i].name);
            else if (err && err->kind == Kind::ArjFailed && output.contains("encrypted"))
                fail(err, Kind::Encrypted, QStringLiteral("压缩文件 %1 已加密，不能解包").arg(shownName(path)));
            else if (err && err->kind == Kind::ArjFailed)
                err->message = QStringLiteral("压缩文件 %1 未能解包：%2").arg(shownName(path), err->message);
            return std::nullopt;
        }
        const std::vector<DiskFile> files = listFolder(work.filePath(memberDir));
        const QString want = baseName(e.stored);
        const DiskFile *hit = nullptr;
        // The program drops folders; a name whose "\\" it kept stays whole.
        for (const DiskFile &f : files)
            if (f.name == want || f.name == e.stored.mid(e.stored.lastIndexOf(u'/') + 1))
                hit = &f;
        if (files.size() != 1 || !hit || !hit->regular)
            return refuse(err, Kind::Damaged,
                          QStringLiteral("压缩文件 %1 未能解出 %2").arg(shownName(path), e.stored), expected[i].name);
        UnpackedMember &m = result.members[i];
        const std::unique_ptr<MemberScreen> screen = screenFor(options, expected[i].name);
        if (!readRawFile(hit->rawPath, e.size, m.bytes, screen.get(), e.stored, err)) {
            if (err && err->kind == Kind::None)
                fail(err, Kind::Damaged, QStringLiteral("压缩文件 %1 已损坏，%2 长度不符").arg(shownName(path), e.stored));
            if (err)
                err->member = expected[i].name;
            return std::nullopt;
        }
        if (m.bytes.size() != e.size)
            return refuse(err, Kind::Damaged,
                        QStringLiteral("压缩文件 %1 已损坏，%2 长度不符").arg(shownName(path), e.stored),
                        expected[i].name);
        if (!screenDone(screen.get(), e.stored, err)) {
            if (err)
                err->member = expected[i].name;
            return std::nullopt;
        }
        ::unlink(hit->rawPath.constData());
        m.storedName = e.stored;
        m.present = true;
    }
    return result;
}

bool packArj(const QString &target, const std::vector<PackMember> &members, PackMode mode, ArchiveError *err) {
    bool existing = false;
    if (!existingMatches(target, ArchiveFormat::Arj, mode, existing, err))
        return false;
    const bool update = existing && mode == PackMode::Update;
    if (resolveArj(err).isEmpty())
        return false;
    QTemporaryDir work;
    if (!work.isValid())
        return fail(err, Kind::WriteFailed, QStringLiteral("不能建立临时目录：%1").arg(work.errorString()));
    const QString filesDir = work.filePath(QStringLiteral("files"));
    const QString archive = work.filePath(QStringLiteral("package.arj"));
    if (!QDir().mkdir(filesDir))
        return fail(err, Kind::WriteFailed, QStringLiteral("不能建立临时目录 %1").arg(shownPath(filesDir)));
    QString why;
    QStringList names;
    for (const PackMember &m : members) {
        const QString p = joinPath(filesDir, m.name);
        const bool ok = m.sourceFile.isEmpty() ? writeFileAtomically(p, m.bytes, &why)
                                               : copyFileReplace(m.sourceFile, p, &why);
        if (!ok)
            return fail(err, m.sourceFile.isEmpty() ? Kind::WriteFailed : Kind::Unreadable,
                        m.sourceFile.isEmpty() ? QStringLiteral("不能写入临时文件 %1：%2").arg(shownPath(p), why)
                                               : QStringLiteral("不能读取文件 %1：%2").arg(shownPath(m.sourceFile), why),
                        m.name);
        names << m.name;
    }
    QByteArray output;
    bool tooLarge = false;
    if (update) {
        if (!copyFileReplace(target, archive, &why))
            return fail(err, Kind::Unreadable, QStringLiteral("不能读取压缩文件 %1：%2").arg(shownPath(target), why));
        // Members that differ from a listed name only in case (or folder) go
        // first, so the archive never holds two candidates for one name.
        std::vector<Entry> entries;
        bool volumes = false;
        if (!arjEntries(archive, entries, volumes, err))
            return false;
        QStringList stale;
        for (const Entry &e : entries)
            if (!e.isDirectory && isListedName(e.stored, members) && !names.contains(e.stored))
                stale << e.stored;
        for (const QString &s : stale)
            if (s.contains(u'*') || s.contains(u'?') || s.startsWith(u'-') || s.startsWith(u'!'))
                return fail(err, Kind::BadMemberName,
                            QStringLiteral("已有的压缩文件 %1 中的文件名“%2”无法替换").arg(shownPath(target), s));
        if (!stale.isEmpty() &&
            !runArj(QStringList{QStringLiteral("d"), QStringLiteral("-y"), archive} + stale, filesDir, 0, output,
                    tooLarge, err)) {
            if (err)
                err->message = QStringLiteral("不能更新压缩文件 %1：%2").arg(shownPath(target), err->message);
            return false;
        }
    }
    if (!runArj(QStringList{QStringLiteral("a"), QStringLiteral("-y"), archive} + names, filesDir, 0, output, tooLarge,
                err)) {
        if (err && err->kind == Kind::ArjFailed)
            err->message = QStringLiteral("不能生成压缩文件 %1：%2").arg(shownPath(target), err->message);
        return false;
    }
    auto made = archiveFormat(archive);
    if (!made || *made != ArchiveFormat::Arj)
        return fail(err, Kind::ArjFailed, QStringLiteral("arj 程序没有生成压缩文件 %1").arg(shownPath(target)));
    if (!copyFileReplace(archive, target, &why))
        return fail(err, Kind::WriteFailed, QStringLiteral("不能写入压缩文件 %1：%2").arg(shownPath(target), why));
    return true;
}

} // namespace archive_detail

using archive_detail::g_arjProgram;

QString setArjProgram(const QString &program) {
    QString old = g_arjProgram;
    g_arjProgram = program;
    return old;
}

QString arjProgram() { return g_arjProgram; }

} // namespace rt
