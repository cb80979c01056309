/*
 * Takes a chosen package through name check, unpacking and member lookup, and keeps the result for
 * a later import. choose() drops the former member before anything else, so each early return
 * leaves the object not unpacked; noticeFor() then words the outcome from the stored reason.
 */
#include "codetables/packagechoice.h"

#include "shared/archiver.h"

#include <QFileInfo>

namespace vemb {

PackageChoice::Outcome PackageChoice::choose(const QString &pathName, const QString &fileName,
                                             const QStringList &acceptedNames, const QString &member,
                                             const rt::UnpackOptions &options) {
    forget();
    m_path = pathName.trimmed();
    m_fileName = fileName.trimmed();
    m_folder.clear();
    if (m_path.isEmpty()) {
        m_fileName.clear();
        return Outcome::Cancelled;
    }
    const QFileInfo fi(m_path);
    m_folder = fi.absolutePath();
    // A root folder such as "/" already ends in the separator and gets no second one.
    if (!m_folder.endsWith(u'/'))
        m_folder += u'/';
    if (m_fileName.isEmpty())
        m_fileName = fi.fileName();
    // Only the chosen name is lowered, so an accepted name containing capitals would never match.
    if (!acceptedNames.contains(m_fileName.toLower()))
        return Outcome::WrongName;

    UnpackedPackage p = unpackPackage(m_path, {{member, false}}, options);
    if (!p) {
        m_reason = p.result.message;
        return Outcome::NotUnpacked;
    }
    const rt::UnpackedMember *m = p.members.member(member);
    if (!m || !m->present) {
        m_reason = QStringLiteral("压缩文件中没有%1").arg(member);
        return Outcome::NotUnpacked;
    }
    m_bytes = m->bytes;
    // The stored spelling is preferred, since later error messages quote it.
    m_memberName = m->storedName.isEmpty() ? member : m->storedName;
    m_unpacked = true;
    return Outcome::Unpacked;
}

void PackageChoice::forget() {
    m_unpacked = false;
    m_bytes.clear();
    m_memberName.clear();
    m_reason.clear();
}

void PackageChoice::clear() {
    forget();
    m_path.clear();
    m_folder.clear();
    m_fileName.clear();
}

QString PackageChoice::noticeFor(Outcome o, const QString &wrongName) const {
    switch (o) {
    case Outcome::WrongName:
        return wrongName;
    case Outcome::NotUnpacked:
        return QStringLiteral("文件未被成功解包！\n") + m_reason;
    case Outcome::Cancelled:
    case Outcome::Unpacked:
        break;
    }
    return QString();
}

} // namespace vemb
