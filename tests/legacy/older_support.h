#pragma once
// Older five-member packages for the older import's tests: members written
// as files with the names an older installation gave them (upper case) and
// packed with Debian's arj at test time.

#include "../import/import_support.h"
#include "legacy/olderimport.h"

#include <QDir>
#include <QProcess>

namespace ltest {

using vemb::MemberRole;

// The five members of n achievements of unit dqdm, under the older names of
// the package, in upper case.
inline itest::Package olderPackage(const vemb::PackageName &name, int n, const QString &dqdm) {
    const itest::Package all = itest::samplePackage(name, n, dqdm);
    itest::Package p;
    for (MemberRole r : {MemberRole::Main, MemberRole::Units, MemberRole::Completers, MemberRole::Committee,
                         MemberRole::Patents}) {
        const QByteArray current = vemb::importMemberName(r, name).toUtf8();
        for (const auto &[n2, bytes] : all.members)
            if (n2 == current)
                p.set(vemb::olderMemberName(r, name).toUpper(), bytes);
    }
    return p;
}

inline QString upperName(MemberRole r, const vemb::PackageName &name) { return vemb::olderMemberName(r, name).toUpper(); }

// Packs the members with arj into dir/archive; the archive's path, or "".
inline QString writeArj(const itest::Package &p, const QString &dir, const QString &archive) {
    QDir d(dir);
    d.mkpath(QStringLiteral("members"));
    QDir md(d.filePath(QStringLiteral("members")));
    for (const QString &f : md.entryList(QDir::Files))
        md.remove(f);
    QStringList args = {QStringLiteral("a"), QStringLiteral("-e"), QStringLiteral("-y"), d.filePath(archive)};
    for (const auto &[name, bytes] : p.members) {
        QFile f(md.filePath(QString::fromUtf8(name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        f.close();
        args << md.filePath(QString::fromUtf8(name));
    }
    QFile::remove(d.filePath(archive));
    QProcess arj;
    arj.setProgram(QStringLiteral("arj"));
    arj.setArguments(args);
    arj.setWorkingDirectory(md.path());
    arj.start();
    if (!arj.waitForFinished(60000) || arj.exitStatus() != QProcess::NormalExit || arj.exitCode() != 0) {
        ADD_FAILURE() << "arj: " << arj.readAllStandardOutput().constData();
        return QString();
    }
    return d.filePath(archive);
}

} // namespace ltest
