/*
 * Puts a finished zip archive beside or over its target so that the file and the ledger's record
 * of its batch still agree after a run is killed part way. A run goes through prepare, stage,
 * noteBatch, the caller's commit and install, and leaves on disk what a later start needs: a
 * journal naming the files, the staged archive, and a note of the batch. finishInterruptedExports
 * reads journal and note, asks the ledger whether the batch was committed, and then places the
 * archive or deletes the leftovers. Locks on the journal and the staged archive tell a run still
 * going on from a dead one.
 */
#include "shared/stagedarchive.h"

#include "app/appcontext.h"
#include "runtime/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vemb {
namespace {

const QString kTitle = QStringLiteral("系统提示信息");
// completeLines compares the first line with these heads exactly, so changing one makes the
// journals or notes already on disk count as incomplete.
const QString kJournalHead = QStringLiteral("vemb10-export 1");
const QString kNoteHead = QStringLiteral("vemb10-export-batch 1");
// The ledgers a batch note may name.
const QStringList kLedgers = {QStringLiteral("dcqkk"), QStringLiteral("dcqkk_dfjlxx")};

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }
// The POSIX calls take bytes, so each path is converted to the file system's encoding before it
// reaches them.
QByteArray enc(const QString &path) { return QFile::encodeName(path); }

// The reason of a failed file call, in the system's words where it is one
// a user meets on a stick or a shared folder.
QString errnoText(int e) {
    switch (e) {
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case ENOENT:
        return QStringLiteral("文件或目录不存在");
    case EISDIR:
        return QStringLiteral("已有同名的文件夹");
    case ENOTEMPTY:
    case EEXIST:
        return QStringLiteral("已有同名的文件夹");
    case EIO:
        return QStringLiteral("读写错误");
    default:
        return QString::fromLocal8Bit(std::strerror(e));
    }
}

// A created or renamed name survives a power loss only once its folder is synced too. Failure is
// ignored here: the file operation itself has already succeeded, and callers have nothing to undo.
void fsyncDir(const QString &dir) {
    const int fd = ::open(enc(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// write() may take fewer bytes than offered, so the loop moves on by what was taken, and a call
// interrupted by a signal is repeated. On false, errno still holds the cause and part of the bytes
// may be in the file.
bool writeAll(int fd, const QByteArray &bytes) {
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Percent encoding keeps blanks and line breaks out of the values, which the line format uses as
// separators: "a b" is stored as "a%20b". The result is plain ASCII, so Latin-1 loses nothing.
QString field(const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }
QString unfield(const QString &v) { return QUrl::fromPercentEncoding(v.toLatin1()); }

// Names of the program's own making.
const QRegularExpression &stagedPattern() {
    // ".NAME.zip.xxxxxxxx.tmp", and the name older versions gave
    // (".NAME.zip.N.000…000.tmp").
    static const QRegularExpression re(
        QStringLiteral("^\\.(.+\\.[zZ][iI][pP])\\.([0-9a-f]{8}|[0-9]+\\.0{48})\\.tmp$"));
    // Group 1 is the target's file name and group 2 the run's hex; readJournal compares both with
    // what the journal says.
    return re;
}
// Group 1 is the staged name, which can be tested with stagedPattern in turn, and group 2 the pid
// of the writer. "..a.zip.0123abcd.tmp.tmp77.0" gives ".a.zip.0123abcd.tmp" and 77.
const QRegularExpression &partialPattern() {
    // The files of the archive service while it writes one of them: "." +
    // that name + ".tmp" + pid + "." + n, and the zip library's own beside
    // that (+ "." + six characters).
    static const QRegularExpression re(
        QStringLiteral("^\\.(\\..+\\.tmp)\\.tmp([0-9]+)\\.[0-9]+(\\.[A-Za-z0-9]{6})?$"));
    return re;
}
// The eight hex digits are the form prepare makes. The leading dot is optional here, but
// sweepStaleStaging insists on it.
const QRegularExpression &memberFolderPattern() {
    static const QRegularExpression re(QStringLiteral("^\\.?vemb10-package-([A-Za-z0-9]{6}|[0-9a-f]{8})$"));
    return re;
}
// The captured hex ties a journal to its staged archive, whose name carries the same eight digits.
const QRegularExpression &journalPattern() {
    static const QRegularExpression re(QStringLiteral("^vemb10-export-([0-9a-f]{8})\\.journal$"));
    return re;
}

QString journalPath(const QString &folder, const QString &hex) {
    return rt::joinPath(folder, QStringLiteral("vemb10-export-%1.journal").arg(hex));
}
// sizeof counts the closing zero, hence the -1: eight characters are cut, and
// "vemb10-export-0123abcd.journal" becomes "vemb10-export-0123abcd.batch".
QString notePath(const QString &journal) {
    return journal.left(journal.size() - int(sizeof(".journal") - 1)) + QStringLiteral(".batch");
}

// Whether another open file holds the lock of path (a run going on).
bool heldElsewhere(const QString &path) {
    // O_NOFOLLOW makes a symbolic link fail to open, and like every failure other than a missing
    // file that counts as held, so the caller leaves it alone.
    const int fd = ::open(enc(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno != ENOENT;   // cannot tell: leave it
    // flock belongs to the open file, not the process, so this test also sees a lock held by
    // another StagedArchive in the same program. A lock gained here goes again with the close.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Signal 0 delivers nothing and only tests that the process exists; EPERM means it exists under
// another user. Zero and negative numbers are refused first because kill() would take them as
// process groups.
bool processAlive(qint64 pid) {
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// What readJournal found. hex and path are set in any case, but the files named may be deleted or
// renamed only when valid is true.
struct Journal {
    QString hex;
    QString path;
    QString target;
    QString staged;
    QString work;
    bool valid = false;
};

// The lines of a journal or note that was written whole: its head first
// and its "end" line present.
std::optional<QStringList> completeLines(const QString &path, const QString &head) {
    // "end" is written last, so a file without it was cut short. A missing or unreadable file
    // gives the same nullopt, and callers cannot tell these cases apart.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    if (lines.value(0) != head || !lines.contains(QStringLiteral("end")))
        return std::nullopt;
    return lines;
}

// Lines without a blank, such as "end", and unknown keys are skipped, so the head line passes
// through without effect. Whatever was read is returned even when valid stays false.
Journal readJournal(const QString &path, const QString &hex) {
    Journal j;
    j.hex = hex;
    j.path = path;
    const std::optional<QStringList> lines = completeLines(path, kJournalHead);
    if (!lines)
        return j;
    for (const QString &l : *lines) {
        const qsizetype sp = l.indexOf(u' ');
        if (sp < 0)
            continue;
        const QString k = l.left(sp), v = unfield(l.mid(sp + 1));
        if (k == QLatin1String("target"))
            j.target = v;
        else if (k == QLatin1String("staged"))
            j.staged = v;
        else if (k == QLatin1String("work"))
            j.work = v;
    }
    // The files it names must be of the program's own naming: the staged
    // archive ".TARGET.hex.tmp" beside the target, the member folder in the
    // temporary folder.
    const QFileInfo t(j.target), s(j.staged);
    const auto m = stagedPattern().match(s.fileName());
    // With hex 0123abcd and target /d/a.zip only /d/.a.zip.0123abcd.tmp is accepted as staged
    // archive. The pattern also demands a target ending in .zip, in any letter case. These checks
    // stand between a damaged journal and the deletion of unrelated files.
    j.valid = !j.target.isEmpty() && t.isAbsolute() && s.absolutePath() == t.absolutePath() && m.hasMatch() &&
              m.captured(1) == t.fileName() && m.captured(2) == hex &&
              (j.work.isEmpty() || (QFileInfo(j.work).absolutePath() == QDir(QDir::tempPath()).absolutePath() &&
                                    memberFolderPattern().match(QFileInfo(j.work).fileName()).hasMatch()));
    return j;
}

// The batch an archive was made for. dev, ino and size identify the archive itself and stay the
// same through a rename; the size of -1 matches no file until one is read. keys is a set, so order
// and repeats do not matter when it is compared with the ledger.
struct Note {
    QString ledger, year, batch;
    quint64 dev = 0, ino = 0;
    qint64 size = -1;
    QSet<QString> keys;
    bool valid = false;
};

// The separator keeps pairs apart that would otherwise run together: "ab" with "c" and "a" with
// "bc" give different texts.
QString keyText(const QString &item4, const QString &dqdm) { return item4 + u'\x1f' + dqdm; }

Note readNote(const QString &path) {
    Note n;
    const std::optional<QStringList> lines = completeLines(path, kNoteHead);
    if (!lines)
        return n;
    // Each kind of line needs its exact number of parts. split keeps empty parts, so a key with an
    // empty dqdm still has three and is not lost.
    for (const QString &l : *lines) {
        const QStringList p = l.split(u' ');
        if (p.size() == 2 && p[0] == QLatin1String("ledger"))
            n.ledger = unfield(p[1]);
        else if (p.size() == 2 && p[0] == QLatin1String("year"))
            n.year = unfield(p[1]);
        else if (p.size() == 2 && p[0] == QLatin1String("batch"))
            n.batch = unfield(p[1]);
        else if (p.size() == 4 && p[0] == QLatin1String("file")) {
            n.dev = p[1].toULongLong();
            n.ino = p[2].toULongLong();
            n.size = p[3].toLongLong();
        } else if (p.size() == 3 && p[0] == QLatin1String("key"))
            n.keys.insert(keyText(unfield(p[1]), unfield(p[2])));
    }
    // The ledger must be one of the known names because committed puts it into SQL text. At least
    // one key is required, since an empty set would equal a batch the ledger does not hold.
    n.valid = kLedgers.contains(n.ledger) && !n.year.isEmpty() && !n.batch.isEmpty() && !n.keys.isEmpty();
    return n;
}

// Whether the ledger holds the batch of the note with exactly its records;
// nullopt when the database cannot say.
std::optional<bool> committed(rt::Transaction &tr, const Note &n) {
    QSet<QString> keys;
    // A table name cannot be a bound value, so it goes into the statement as text. The note must
    // be valid: for an unknown ledger indexOf gives -1, which at() does not accept.
    const QString ledger = kLedgers.at(kLedgers.indexOf(n.ledger));   // a name of ours, never the file's
    const bool ok = tr.select(QStringLiteral("SELECT item_4, item_dqdm FROM %1 WHERE nf = ? AND dcpc = ?").arg(ledger),
                              {n.year, n.batch}, [&](const QSqlRecord &r) {
                                  keys.insert(keyText(r.value(0).toString(), r.value(1).toString()));
                                  return true;
                              });
    if (!ok)
        return std::nullopt;
    // Only an exact match counts. If the note names records A and B and the ledger holds A alone
    // under that batch, the answer is false.
    return keys == n.keys;
}

// A name beside target that shows which batch the archive holds:
// "NAME_year_batch.zip", numbered on when taken.
QString visibleName(const QString &target, const QString &year, const QString &batch) {
    // For "a.zip", year 2020 and batch 3 the first choice is "a_2020_3.zip", then "a_2020_3_2.zip"
    // and so on up to 99; the suffix keeps its letter case. An empty result means that all of them
    // are taken.
    const QFileInfo t(target);
    QString stem = t.fileName(), suffix;
    if (stem.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        suffix = stem.right(4);
        stem.chop(4);
    }
    for (int i = 1; i < 100; ++i) {
        const QString name = stem + u'_' + year + u'_' + batch + (i > 1 ? u'_' + QString::number(i) : QString()) + suffix;
        const QString p = rt::joinPath(t.absolutePath(), name);
        // exists() follows links and is false for one that points nowhere, so links are asked
        // about separately and never replaced.
        if (!QFileInfo(p).exists() && !QFileInfo(p).isSymLink())
            return p;
    }
    return QString();
}

// Gives the obstacle as text, or an empty string when none is seen. It changes nothing and can
// only foretell: the rename may still fail afterwards, so callers check that as well.
QString installCheck(const QString &staged, const QString &target) {
    struct stat st {};
    if (::stat(enc(staged).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("临时文件 %1 已不存在").arg(shown(staged));
    const QFileInfo t(target);
    if (t.isDir())
        return QStringLiteral("目录中已有名为 %1 的文件夹").arg(t.fileName());
    if (t.exists() && !t.isFile())
        return QStringLiteral("目录中已有名为 %1 的其他文件").arg(t.fileName());
    const QString dir = t.absolutePath();
    // Replacing a file by rename needs write permission on the folder, not on the old file, so the
    // folder is what gets tested.
    if (::access(enc(dir).constData(), W_OK) != 0)
        return QStringLiteral("目录 %1 不能写入（%2）").arg(shown(dir), errnoText(errno));
    return QString();
}

// Renames the staged archive over the target, or else under a visible name.
StagedArchive::Placed place(const QString &staged, const QString &target, const QString &year, const QString &batch,
                            QString *placed, QString *why) {
    const QString dir = QFileInfo(target).absolutePath();
    QString reason = installCheck(staged, target);
    if (reason.isEmpty()) {
        // Both names are in one folder, so the rename replaces the old archive in a single step: a
        // reader finds either the old file or the complete new one.
        if (::rename(enc(staged).constData(), enc(target).constData()) == 0) {
            traceStaging(QStringLiteral("rename"));
            fsyncDir(dir);
            traceStaging(QStringLiteral("fsync folder"));
            *placed = target;
            return StagedArchive::Placed::AsTarget;
        }
        reason = QStringLiteral("不能将临时文件 %1 改名为 %2（%3）").arg(shown(staged), shown(target), errnoText(errno));
    }
    *why = reason;
    // Another name helps only when the target name is the trouble. With the staged file gone or
    // the folder not writable the answer is Pending. why keeps the first reason even when the
    // visible name then works, and the recovery message quotes it.
    if (!QFileInfo(staged).isFile() || ::access(enc(dir).constData(), W_OK) != 0)
        return StagedArchive::Placed::Pending;
    const QString visible = visibleName(target, year, batch);
    if (!visible.isEmpty() && ::rename(enc(staged).constData(), enc(visible).constData()) == 0) {
        traceStaging(QStringLiteral("rename"));
        fsyncDir(dir);
        *placed = visible;
        return StagedArchive::Placed::Visible;
    }
    return StagedArchive::Placed::Pending;
}

void removeMemberFolder(const QString &work) {
    // The test for empty matters: QDir of an empty path means the current directory, which would
    // be deleted with all it holds.
    if (!work.isEmpty())
        QDir(work).removeRecursively();
}

// Removes what a run left of one journal that never reached its commit.
void removeUncommitted(const Journal &j) {
    // A journal that is not valid has no effect here, because its paths have not passed the naming
    // checks.
    if (j.valid) {
        const QFileInfo s(j.staged);
        ::unlink(enc(j.staged).constData());
        const QDir dir = s.absoluteDir();
        const QString partialPrefix = u'.' + s.fileName() + QStringLiteral(".tmp");
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const auto m = partialPattern().match(name);
            // Partial files are taken only when they belong to this staged name and their writer
            // no longer runs.
            if (m.hasMatch() && name.startsWith(partialPrefix) && !processAlive(m.captured(2).toLongLong()))
                ::unlink(enc(dir.filePath(name)).constData());
        }
        removeMemberFolder(j.work);
    }
}

void removeJournal(const QString &journal) {
    // The note goes before the journal. A kill in between leaves a journal, which the next start
    // finds; a note left alone would not be looked for. Since a journal without a note counts as
    // never committed, the archive must already be placed or given up when this is called.
    const QString note = notePath(journal);
    ::unlink(enc(note).constData());
    ::unlink(enc(journal).constData());
    // Partial notes of a run killed while it wrote one.
    const QFileInfo n(note);
    const QString prefix = u'.' + n.fileName() + QStringLiteral(".tmp");
    const QDir dir = n.absoluteDir();
    for (const QString &name : dir.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System))
        ::unlink(enc(dir.filePath(name)).constData());
    fsyncDir(n.absolutePath());
}

QString batchName(const Note &n) { return QStringLiteral("%1年第%2批").arg(n.year, n.batch); }

} // namespace

// Returns a reference to one shared function object, so a caller can assign a hook through it. It
// starts empty, and traceStaging then does nothing.
std::function<void(const QString &)> &stagingTrace() {
    static std::function<void(const QString &)> f;
    return f;
}

void traceStaging(const QString &step) {
    if (stagingTrace())
        stagingTrace()(step);
}

// Recovery looks for journals where prepare wrote them, so both must arrive at the same folder.
// Trailing slashes are cut, but a lone "/" is kept.
QString exportJournalFolder() {
    QString dir = gs_apppath.isEmpty() ? rt::currentDirectory() : gs_apppath;
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return QDir(dir).absolutePath();
}

StagedArchive::~StagedArchive() {
    // From noteBatch on the ledger may already hold the batch, and deleting the archive then could
    // leave a recorded batch without its file.
    if (!m_note.isEmpty())
        release();   // a batch is recorded for it: the recovery places it
    else
        discard();
}

// Lets go without deleting anything. Closing the descriptors drops the locks, so a later recovery
// may take over the files; clearing the fields makes a second call harmless. m_target and m_placed
// stay as they are.
void StagedArchive::release() {
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    if (m_journalFd >= 0)
        ::close(m_journalFd);
    m_lockFd = m_journalFd = -1;
    m_temp.clear();
    m_journal.clear();
    m_note.clear();
    m_workDir.clear();
    m_staged = false;
}

// Leaves the disk as a killed run would: the journal and what it names wait for
// finishInterruptedExports.
void StagedArchive::abandon() { release(); }

// The journal goes after the files it names, so a kill in the middle still leaves a record of the
// rest. The locks are dropped last, which keeps other runs away until the deletion is done.
void StagedArchive::discard() {
    if (!m_temp.isEmpty())
        ::unlink(enc(m_temp).constData());
    removeMemberFolder(m_workDir);
    if (!m_journal.isEmpty())
        removeJournal(m_journal);
    release();
}

// Reserves the names of a run: journal, empty staged archive beside the target and, on request, a
// member folder, all sharing one random hex. Anything this object held before is discarded first.
// On false nothing of the new attempt remains.
bool StagedArchive::prepare(const QString &target, QString *why, bool withWorkDir) {
    discard();
    m_target = QFileInfo(target).absoluteFilePath();
    m_placed.clear();
    const QFileInfo fi(m_target);
    const QString dir = fi.absolutePath();
    const QString journals = exportJournalFolder();
    sweepStaleStaging(dir, journals);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Padded to eight digits, because the name patterns accept no other length: 48879 becomes
        // "0000beef".
        const QString hex = QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        const QString temp = rt::joinPath(dir, QStringLiteral(".%1.%2.tmp").arg(fi.fileName(), hex));
        const QString journal = journalPath(journals, hex);
        const QString workDir =
            withWorkDir ? rt::joinPath(QDir::tempPath(), QStringLiteral("vemb10-package-%1").arg(hex)) : QString();
        if (QFileInfo::exists(temp) || (withWorkDir && QFileInfo::exists(workDir)))
            continue;
        // The journal first: a run killed from here on leaves nothing the
        // next start does not find.
        const int jfd = ::open(enc(journal).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // O_EXCL makes the creation fail when another run has the same hex; only then is a new
        // number tried, any other error ends the call.
        if (jfd < 0) {
            if (errno == EEXIST)
                continue;
            *why = QStringLiteral("不能在目录 %1 中建立导出记录文件（%2）").arg(shown(journals), errnoText(errno));
            return false;
        }
        ::flock(jfd, LOCK_EX | LOCK_NB);
        const QByteArray text = QStringLiteral("%1\ntarget %2\nstaged %3\nwork %4\nend\n")
                                    .arg(kJournalHead, field(m_target), field(temp), field(workDir))
                                    .toUtf8();
        // The journal must be on disk, and by the next call its name too, before the staged
        // archive appears; otherwise a crash could leave an archive that no journal names.
        if (!writeAll(jfd, text) || ::fsync(jfd) != 0) {
            *why = QStringLiteral("不能写入导出记录文件 %1（%2）").arg(shown(journal), errnoText(errno));
            ::close(jfd);
            ::unlink(enc(journal).constData());
            return false;
        }
        fsyncDir(journals);
        const int tfd = ::open(enc(temp).constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // The file is created empty to claim the name and to carry the lock. A read-only
        // descriptor is enough for flock; stage fills the file by its path.
        if (tfd < 0) {
            // Saved at once, since close and unlink may change errno before it is examined.
            const int e = errno;
            ::close(jfd);
            ::unlink(enc(journal).constData());
            if (e == EEXIST)
                continue;
            *why = QStringLiteral("不能在目录 %1 中建立临时文件（%2）").arg(shown(dir), errnoText(e));
            return false;
        }
        ::flock(tfd, LOCK_EX | LOCK_NB);
        // Only the owner may enter the member folder. When it cannot be made, the archive is
        // removed before the journal that names it.
        if (withWorkDir && !QDir().mkdir(workDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            *why = QStringLiteral("不能在临时目录 %1 中建立文件夹").arg(shown(QDir::tempPath()));
            ::close(tfd);
            ::close(jfd);
            ::unlink(enc(temp).constData());
            ::unlink(enc(journal).constData());
            return false;
        }
        // The fields are set only after every step has succeeded, so a failed attempt leaves the
        // object empty.
        m_workDir = workDir;
        m_journalFd = jfd;
        m_lockFd = tfd;
        m_journal = journal;
        m_temp = temp;
        return true;
    }
    *why = QStringLiteral("不能在目录 %1 中建立临时文件").arg(shown(dir));
    return false;
}

// Packs the members into the staged file, reads the archive back, and syncs it. sizes runs
// parallel to members and holds the expected length of each. Any failure after prepare discards
// the whole run, the journal included.
bool StagedArchive::stage(const QString &target, const std::vector<rt::PackMember> &members,
                          const std::vector<qint64> &sizes, QString *why) {
    // Without a prepared run, or with one for another target, a new one is prepared here, which
    // drops the files of the earlier one.
    if (m_temp.isEmpty() || QFileInfo(target).absoluteFilePath() != m_target)
        if (!prepare(target, why))
            return false;
    const QFileInfo fi(m_target);
    rt::ArchiveError aerr;
    const bool packed = rt::packArchive(m_temp, rt::ArchiveFormat::Zip, members, rt::PackMode::Replace, &aerr);
    // The members' texts are not needed any more.
    removeMemberFolder(m_workDir);
    // Cleared so that a later discard does not go after the folder again.
    m_workDir.clear();
    if (!packed) {
        *why = aerr.message;
        discard();
        return false;
    }
    auto listed = rt::listArchive(m_temp, &aerr);
    if (!listed) {
        *why = QStringLiteral("生成的文件 %1 无法读取：%2").arg(fi.fileName(), aerr.message);
        discard();
        return false;
    }
    // Members must come back in the order given, with equal names and sizes. The counts are
    // compared first, and the loop stops at the first mismatch, so neither list is read past its
    // end.
    bool sound = listed->size() == members.size() && sizes.size() == members.size();
    for (size_t i = 0; sound && i < members.size(); ++i)
        sound = (*listed)[i].name == members[i].name && (*listed)[i].size == sizes[i];
    if (!sound) {
        *why = QStringLiteral("生成的文件 %1 内容不完整").arg(fi.fileName());
        discard();
        return false;
    }
    // The archive on disk before any database work records it, held so
    // that no other run sweeps it.
    const int fd = ::open(enc(m_temp).constData(), O_RDONLY | O_CLOEXEC);
    // A fresh descriptor is opened by name, because packing may have put a new file there and the
    // one from prepare would then sync and lock the old one.
    if (fd < 0 || ::fsync(fd) != 0) {
        *why = QStringLiteral("生成的文件 %1 不能写入磁盘（%2）").arg(fi.fileName(), errnoText(errno));
        if (fd >= 0)
            ::close(fd);
        discard();
        return false;
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    // The earlier descriptor is closed only after the new file has its lock.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = fd;
    traceStaging(QStringLiteral("fsync staged"));
    fsyncDir(fi.absolutePath());
    traceStaging(QStringLiteral("fsync folder"));
    // checkInstallable, noteBatch and install refuse to work until this is set.
    m_staged = true;
    return true;
}

// Lets a caller learn of an obstacle while the batch can still be refused. It promises nothing:
// the folder may change before install.
bool StagedArchive::checkInstallable(QString *why) const {
    if (!m_staged) {
        *why = QStringLiteral("文件 %1 没有生成").arg(shown(m_target));
        return false;
    }
    const QString reason = installCheck(m_temp, m_target);
    if (reason.isEmpty())
        return true;
    *why = QStringLiteral("上报文件不能放到 %1：%2").arg(shown(m_target), reason);
    return false;
}

// Belongs after stage and before the commit. If the run dies before the commit, the ledger lacks
// the batch and recovery deletes the archive; if it dies after, the note is what lets recovery
// place it.
bool StagedArchive::noteBatch(const BatchNote &note, QString *why) {
    if (!m_staged || m_journal.isEmpty()) {
        *why = QStringLiteral("文件 %1 没有生成").arg(shown(m_target));
        return false;
    }
    struct stat st {};
    // Taken from the locked descriptor, so the identity is that of the very file that was synced.
    // finishOne uses it to find the archive again under another name.
    if (::fstat(m_lockFd, &st) != 0) {
        *why = QStringLiteral("临时文件 %1 不能读取（%2）").arg(shown(m_temp), errnoText(errno));
        return false;
    }
    QString text = QStringLiteral("%1\nledger %2\nyear %3\nbatch %4\nfile %5 %6 %7\n")
                       .arg(kNoteHead, field(note.ledgerTable), field(note.year), field(note.batch))
                       .arg(quint64(st.st_dev))
                       .arg(quint64(st.st_ino))
                       .arg(qint64(st.st_size));
    for (const AchievementKey &k : note.keys)
        text += QStringLiteral("key %1 %2\n").arg(field(k.item4), field(k.dqdm));
    text += QStringLiteral("end\n");
    const QString path = notePath(m_journal);
    QString err;
    if (!rt::writeFileAtomically(path, text.toUtf8(), &err)) {
        *why = QStringLiteral("不能写入导出记录文件 %1：%2").arg(shown(path), err);
        return false;
    }
    // From here on the destructor keeps the files instead of deleting them.
    m_note = path;
    traceStaging(QStringLiteral("note batch"));
    // The last chance to refuse before the commit. The note is withdrawn on failure, because the
    // batch will not be recorded and the run should be cleaned up like any other.
    if (!checkInstallable(why)) {
        forgetBatch();
        return false;
    }
    return true;
}

// Makes the run count as unrecorded again, so the destructor deletes its files. It must not be
// called once the commit may have gone through, or the archive of a recorded batch would be lost.
void StagedArchive::forgetBatch() {
    if (m_note.isEmpty())
        return;
    ::unlink(enc(m_note).constData());
    m_note.clear();
}

// Moves the staged archive to its place after the commit. Without a note a failure deletes the new
// archive and reports Failed; with one the archive is kept, under the target name, a visible name,
// or as Pending for later.
StagedArchive::Placed StagedArchive::install(QString *why) {
    if (!m_staged) {
        *why = QStringLiteral("文件 %1 没有生成").arg(shown(m_target));
        return Placed::Failed;
    }
    if (m_note.isEmpty()) {
        // Nothing recorded goes with it: the older file stays when the
        // rename cannot be made.
        const QString reason = installCheck(m_temp, m_target);
        if (reason.isEmpty() && ::rename(enc(m_temp).constData(), enc(m_target).constData()) == 0) {
            traceStaging(QStringLiteral("rename"));
            fsyncDir(QFileInfo(m_target).absolutePath());
            m_placed = m_target;
            // The file has left its staged name, so only the journal is left for discard to
            // remove.
            m_temp.clear();
            discard();
            return Placed::AsTarget;
        }
        *why = reason.isEmpty() ? QStringLiteral("不能将临时文件 %1 改名为 %2（%3）")
                                      .arg(shown(m_temp), shown(m_target), errnoText(errno))
                                : QStringLiteral("上报文件不能放到 %1：%2").arg(shown(m_target), reason);
        discard();
        return Placed::Failed;
    }
    // Year and batch are read back from the note because place needs them for the visible name.
    const Note n = readNote(m_note);
    const Placed p = place(m_temp, m_target, n.year, n.batch, &m_placed, why);
    if (p == Placed::Pending) {
        release();   // the journal and the archive stay for the next start
        return p;
    }
    // The archive is placed, so discard now removes the note and the journal, and recovery has
    // nothing left to do.
    m_temp.clear();
    discard();
    return p;
}

// Deletes leftovers in an export folder that no journal names and no running program holds, and
// returns how many went. prepare calls it before creating its own files; recovery calls it after
// the journals are dealt with.
int sweepStaleStaging(const QString &folder, const QString &journalFolder) {
    const QDir dir(folder);
    if (!dir.exists())
        return 0;
    // The temporary archives the journals name belong to their recovery.
    QSet<QString> named;
    const QDir journals(journalFolder.isEmpty() ? exportJournalFolder() : journalFolder);
    for (const QString &name : journals.entryList({QStringLiteral("vemb10-export-*.journal")}, QDir::Files)) {
        const auto m = journalPattern().match(name);
        // The staged path is taken even from a journal that is not valid, so doubt protects the
        // file.
        if (m.hasMatch())
            named.insert(readJournal(journals.filePath(name), m.captured(1)).staged);
    }
    int removed = 0;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        // Links are passed over, so nothing outside the folder is reached through them.
        if (e.isSymLink())
            continue;
        const QString name = e.fileName();
        if (e.isDir()) {
            // Only folders with the leading dot are taken. Those prepare makes have none, lie in
            // the temporary folder and are removed through their journal.
            if (name.startsWith(u'.') && memberFolderPattern().match(name).hasMatch() &&
                QDir(e.absoluteFilePath()).removeRecursively())
                ++removed;
            continue;
        }
        if (!e.isFile())
            continue;
        const QString path = e.absoluteFilePath();
        if (stagedPattern().match(name).hasMatch()) {
            // Either sign is enough to keep an archive: a journal that names it, or a lock held on
            // it.
            if (named.contains(path) || heldElsewhere(path))
                continue;
        } else if (const auto m = partialPattern().match(name);
                   m.hasMatch() && stagedPattern().match(m.captured(1)).hasMatch()) {
            // Partial files carry the pid of their writer in the name, and that decides instead of
            // a lock.
            if (processAlive(m.captured(2).toLongLong()))
                continue;
        } else {
            continue;
        }
        if (::unlink(enc(path).constData()) == 0)
            ++removed;
    }
    if (removed)
        fsyncDir(folder);
    return removed;
}

namespace {

// Finishes what one journal names (see finishInterruptedExports).
void finishOne(rt::Transaction &tr, const QString &path, const QString &hex, std::vector<InterruptedExport> &out,
               QSet<QString> &folders) {
    const int fd = ::open(enc(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    // The lock is kept until the descriptor is closed on each way out, so two programs starting
    // together cannot both settle the same export. Journal and note are read only after it is
    // gained.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {   // a run going on
        ::close(fd);
        return;
    }
    const Journal j = readJournal(path, hex);
    const Note n = readNote(notePath(path));
    if (!j.valid) {
        // Not of the program's making, or cut short while written: the
        // files it names are left alone.
        if (!n.valid)
            removeJournal(path);
        ::close(fd);
        return;
    }
    const QString dir = QFileInfo(j.target).absolutePath();
    // Remembered so that the caller can sweep this folder after all journals are handled.
    folders.insert(dir);
    // Without a valid note the run did not get as far as its commit, so the ledger is not asked.
    // With one there are three answers: recorded, not recorded, or unknown.
    std::optional<bool> done = n.valid ? committed(tr, n) : std::optional<bool>(false);
    if (!done) {   // the database cannot say now: next time
        ::close(fd);
        return;
    }
    // Deleting is allowed only on a definite no from the ledger.
    if (!*done) {
        removeUncommitted(j);
        removeJournal(path);
        ::close(fd);
        return;
    }
    const QString what = QStringLiteral("上次导出的%1已记入导出台账，").arg(batchName(n));
    InterruptedExport told;
    // The folder may be on a disk that is not connected now. Journal and note stay, so the next
    // start tries again.
    if (!QFileInfo(dir).isDir()) {
        told.message = what + QStringLiteral("但它的上报文件还在导出目录 %1 中没有放好，这个目录现在不能使用。"
                                             "请接好这个目录所在的磁盘后，重新打开数据导出窗口或重新启动系统。")
                                  .arg(shown(dir));
        out.push_back(told);
        ::close(fd);
        return;
    }
    // The batch is recorded but the archive still has its staged name: the run ended between the
    // commit and the rename.
    if (QFileInfo(j.staged).isFile()) {
        QString placed, why;
        const StagedArchive::Placed p = place(j.staged, j.target, n.year, n.batch, &placed, &why);
        // Returns without removing the journal, which is what makes the next start try once more.
        if (p == StagedArchive::Placed::Pending) {
            told.message = what + QStringLiteral("但上报文件仍未能放到导出目录中：%1。\n上报文件暂存为 %2，"
                                                 "下次打开数据导出窗口或下次启动时将再次放置。")
                                      .arg(why, shown(j.staged));
            out.push_back(told);
            ::close(fd);
            return;
        }
        told.placed = true;
        told.message = p == StagedArchive::Placed::AsTarget
                           ? what + QStringLiteral("但当时上报文件未能放到导出目录中。现已将上报文件放到 %1。")
                                        .arg(shown(placed))
                           : what + QStringLiteral("但上报文件不能以原名放到导出目录中：%1。\n现已将它保存为 %2，"
                                                   "请改名为 %3 后再上报。")
                                        .arg(why, shown(placed), QFileInfo(j.target).fileName());
    } else {
        // Renamed already?  The archive keeps its file identity.
        QString found;
        for (const QFileInfo &e : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            struct stat st {};
            // Device, inode and size must all agree with the note. A rename inside the folder
            // keeps the three, so the archive is recognised whatever name it has now.
            if (::stat(enc(e.absoluteFilePath()).constData(), &st) == 0 && quint64(st.st_dev) == n.dev &&
                quint64(st.st_ino) == n.ino && qint64(st.st_size) == n.size) {
                found = e.absoluteFilePath();
                break;
            }
        }
        // The rename had been done and only the cleanup was missing, so the user is told nothing.
        if (found == j.target) {
            told.message.clear();
        } else if (!found.isEmpty()) {
            told.placed = true;
            told.message = what + QStringLiteral("它的上报文件保存为 %1，请改名为 %2 后再上报。")
                                      .arg(shown(found), QFileInfo(j.target).fileName());
        } else {
            told.message = what + QStringLiteral("但它的上报文件已不存在（应为 %1）。请重新导出这一批成果。")
                                      .arg(shown(j.target));
        }
    }
    // Reached only when the export is settled, whether the archive was placed, found or lost; the
    // journal is not needed again.
    removeMemberFolder(j.work);
    removeJournal(path);
    ::close(fd);
    if (!told.message.isEmpty())
        out.push_back(told);
}

} // namespace

// Settles every journal in the folder and returns the messages for the user. Journals locked by a
// running export, or whose ledger cannot be read, are skipped silently and stay for another time.
std::vector<InterruptedExport> finishInterruptedExports(rt::Transaction &tr, const QString &folder) {
    std::vector<InterruptedExport> out;
    const QDir journals(folder.isEmpty() ? exportJournalFolder() : folder);
    QSet<QString> folders;
    for (const QString &name : journals.entryList({QStringLiteral("vemb10-export-*.journal")}, QDir::Files)) {
        const auto m = journalPattern().match(name);
        if (m.hasMatch())
            finishOne(tr, journals.filePath(name), m.captured(1), out, folders);
    }
    // Sweeping waits until all journals are handled, and the set makes it happen once for each
    // folder even when several exports shared it.
    for (const QString &d : folders)
        sweepStaleStaging(d, journals.absolutePath());
    return out;
}

// For a commit that reported an error, when it is uncertain whether the ledger holds the batch.
// The ledger itself decides, by the same path a new start would take. If it cannot be read, the
// result is empty and the files stay for later.
std::vector<InterruptedExport> StagedArchive::settleFailedCommit(rt::Transaction &tr) {
    std::vector<InterruptedExport> out;
    // Without a note no batch was tied to this archive, so it can simply go.
    if (m_note.isEmpty()) {
        discard();
        return out;
    }
    // Copied first because release clears the field. The release has to precede finishOne, which
    // opens the journal anew and would find it locked by this very object.
    const QString journal = m_journal;
    const QString hex = journalPattern().match(QFileInfo(journal).fileName()).captured(1);
    release();
    QSet<QString> folders;
    finishOne(tr, journal, hex, out, folders);
    return out;
}

// The information icon appears only when the archive is available under some name; otherwise the
// user still has something to put right.
rt::MessageBoxCall InterruptedExport::notice() const {
    return {kTitle, message, placed ? rt::Icon::Information : rt::Icon::Exclamation};
}

} // namespace vemb
