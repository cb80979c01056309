#pragma once
// The package that a package import window's "choose" button took.
//
// The file dialog gives a full path and a bare name; the window keeps the
// path (its sle_1) and the package's folder (its st_currpath).  A package
// of an expected name is unpacked at once, in process: the one member the
// window reads comes back in memory, nothing is written beside the package,
// and a damaged package or a missing member is known before the import is
// offered.  Every new choice starts afresh, so an import never reads what
// an earlier choice left behind.

#include "formats/archive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vemb {

class PackageChoice {
public:
    enum class Outcome {
        Cancelled,     // the dialog gave no file: path and folder are empty
        WrongName,     // the name is none of the accepted ones
        NotUnpacked,   // the package cannot be read, or lacks the member
        Unpacked,      // the member is in memory
    };

    // acceptedNames in lower case; member is the name of the file the
    // package holds (found regardless of letter case).
    // options: the limits and screens of the package's kind.
    Outcome choose(const QString &pathName, const QString &fileName, const QStringList &acceptedNames,
                   const QString &member, const rt::UnpackOptions &options = {});
    // Forgets the package: no member, flag empty.  Path and folder stay.
    void forget();
    // Forgets everything, path and folder too.
    void clear();

    QString path() const { return m_path; }       // sle_1: the trimmed full path
    QString folder() const { return m_folder; }   // st_currpath: the folder, ending in "/"
    QString fileName() const { return m_fileName; }
    // Whether the package of the last choice has been unpacked, and the
    // same as the windows' flag shows it: "S", otherwise "".
    bool unpacked() const { return m_unpacked; }
    QString successFlag() const { return m_unpacked ? QStringLiteral("S") : QString(); }
    // The member of the last unpacked package and its name as stored.
    const QByteArray &memberBytes() const { return m_bytes; }
    QString memberName() const { return m_memberName; }
    // Why the last choice was not unpacked.
    QString reason() const { return m_reason; }
    // The import windows' notice for an outcome: wrongName for a file of
    // another name, the unpacking failure with its reason; empty when there
    // is nothing to say.
    QString noticeFor(Outcome o, const QString &wrongName) const;

private:
    QString m_path;
    QString m_folder;
    QString m_fileName;
    bool m_unpacked = false;
    QByteArray m_bytes;
    QString m_memberName;
    QString m_reason;
};

} // namespace vemb
