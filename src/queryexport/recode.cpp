/*
 * Turns a chosen package into one carrying a new code, in three steps that share a RecodeChoice.
 * chooseRecodePackage derives the old code from the file name and unpacks the members,
 * checkRecodeCode judges the typed code against it, and recodePackage packs the unpacked files
 * under new names. Old and new member names come from the same table, so an index means the same
 * member throughout.
 */
#include "queryexport/recode.h"

#include "runtime/fileops.h"
#include "shared/archiver.h"

#include <QDir>
#include <QFileInfo>

namespace vemb {
namespace {

struct Member {
    const char *fixedName;
    const char *codedStem;
};
// The order is significant: recodePackage pairs old and new names by index, and the entries from
// kRecodeRequiredMembers on are the optional ones. Some coded stems differ from the fixed name,
// such as cgdw for cgwcdw and exp for expert.
const Member kMembers[kRecodeMemberCount] = {
    {"vemb.txt", "vemb"}, {"cgwcr.txt", "cgwcr"}, {"cgwcdw.txt", "cgdw"}, {"jdwyhmd.txt", "jdmd"},
    {"zlqk.txt", "zlqk"}, {"unit.txt", "unit"},   {"expert.txt", "exp"},
};

bool isCodeCharacter(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

QStringList recodeMemberNames(bool coded, const QString &code) {
    QStringList out;
    for (const Member &m : kMembers)
        out << (coded ? QString::fromLatin1(m.codedStem) + code + QStringLiteral(".txt") : QString::fromLatin1(m.fixedName));
    return out;
}

QString recodedArchiveName(const QString &newCode) { return QStringLiteral("cgsb") + newCode + QStringLiteral(".zip"); }

std::optional<RecodeChoice> chooseRecodePackage(const QString &path, QString *message) {
    RecodeChoice c;
    c.path = path;
    const QFileInfo fi(path);
    c.fileName = fi.fileName().trimmed();
    c.dir = rt::joinPath(fi.absolutePath(), QString());
    const QString name = c.fileName;
    // The extension starts at the first dot, so cgsbA01.old.zip yields old.zip and is refused.
    const qsizetype dot = name.indexOf(u'.');
    const QString ext = dot >= 0 ? name.mid(dot + 1) : QString();
    const bool archiveExt = ext.compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0 ||
                            ext.compare(QStringLiteral("arj"), Qt::CaseInsensitive) == 0;
    if (!name.startsWith(QStringLiteral("cgsb"), Qt::CaseInsensitive) || !archiveExt) {
        *message = QStringLiteral("所选文件非成果上报文件");
        return std::nullopt;
    }
    // Past the check above, the name has its first dot after the cgsb prefix, so dot is at least
    // 4. For cgsbA01.zip it is 7 and the old code is mid(4, 3), A01; cgsbqy in any letter case
    // means fixed member names.
    c.coded = name.left(dot).compare(QStringLiteral("cgsbqy"), Qt::CaseInsensitive) != 0;
    if (c.coded) {
        c.oldCode = name.mid(4, dot - 4);
        // A name without a code after "cgsb" is no package of this system.
        if (c.oldCode.isEmpty() || c.oldCode.contains(u' ')) {
            *message = QStringLiteral("所选文件非成果上报文件");
            return std::nullopt;
        }
    }
    const QStringList names = recodeMemberNames(c.coded, c.oldCode);
    std::vector<rt::ExpectedMember> expected;
    for (int i = 0; i < kRecodeMemberCount; ++i)
        expected.push_back({names[i], i >= kRecodeRequiredMembers});
    UnpackedPackageFiles unpacked = unpackPackageToFolder(path, expected);
    if (!unpacked) {
        *message = QStringLiteral("文件%1未被成功解包：%2").arg(c.fileName, unpacked.result.message);
        return std::nullopt;
    }
    c.folder = std::move(unpacked.folder);
    for (int i = kRecodeRequiredMembers; i < kRecodeMemberCount; ++i)
        if (!c.folder->has(names[i]))
            c.absent << names[i];
    return c;
}

QString checkRecodeCode(const QString &typed, const RecodeChoice &choice) {
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return QStringLiteral("请输入要更改的代码!");
    if (code.size() != 3)
        return QStringLiteral("代码必须为三位!");
    for (QChar ch : code)
        if (!isCodeCharacter(ch))
            return QStringLiteral("代码只能由三位字母或数字组成!");
    // A fixed-name package has no old code to collide with, so the comparison is skipped for it.
    if (choice.coded && code.compare(choice.oldCode, Qt::CaseInsensitive) == 0)
        return QStringLiteral("新代码与原代码相同，不需要改名!");
    return QString();
}

// Expects a newCode that checkRecodeCode accepted, since here it is only trimmed.
bool recodePackage(const RecodeChoice &choice, const QString &newCode, QString *archivePath, QString *why) {
    if (!choice.folder) {
        *why = QStringLiteral("请先选择要改名的文件");
        return false;
    }
    const QString code = newCode.trimmed();
    const QStringList oldNames = recodeMemberNames(choice.coded, choice.oldCode);
    // The result is coded even for a fixed-name package: with A01, expert.txt becomes expA01.txt.
    const QStringList newNames = recodeMemberNames(true, code);
    std::vector<rt::PackMember> members;
    for (int i = 0; i < kRecodeMemberCount; ++i) {
        const QString from = choice.folder->path(oldNames[i]);
        if (from.isEmpty())
            continue;   // an optional member the package does not hold
        members.push_back(rt::PackMember::fromFile(newNames[i], from));
    }
    const QString target = rt::joinPath(choice.dir, recodedArchiveName(code));
    rt::ArchiveError err;
    if (!rt::packArchive(target, rt::ArchiveFormat::Zip, members, rt::PackMode::Replace, &err)) {
        *why = err.message;
        return false;
    }
    *archivePath = target;
    return true;
}

} // namespace vemb
