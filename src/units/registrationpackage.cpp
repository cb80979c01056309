#include "units/registrationpackage.h"

#include "datawindows/definitions.h"
#include "datawindows/unitcode.h"
#include "app/appcontext.h"
#include "formats/codec.h"
#include "runtime/fileops.h"
#include "runtime/tablayout.h"
#include "runtime/writelock.h"
#include "shared/packagelimits.h"
#include "units/registration.h"

#include <QDir>

#include <new>

namespace vemb {
namespace {

const QString kCode = QStringLiteral("unit_code");
const QString kLevel = QStringLiteral("unit_level");

QString ownFile() { return QString::fromLatin1(kOwnUnitFile); }
QString listFile() { return QString::fromLatin1(kSubordinateFile); }

ArchiverResult failure(const QString &package, const QString &message) {
    ArchiverResult r;
    r.packagePath = package;
    r.message = message;
    r.error.kind = rt::ArchiveError::Kind::WriteFailed;
    r.error.message = message;
    return r;
}

// "xsjg.TXT 第3行：" for messages about one line of a member.
QString at(const QString &member, long line) { return QStringLiteral("%1 第%2行：").arg(member).arg(line); }

// Every text of the store must be GBK: the reader takes GB18030, which also
// holds characters that no other installation can store.
bool allGbk(const rt::DataStore &s, const QString &member, QString *why) {
    for (long r = 1; r <= s.RowCount(); ++r)
        for (int c = 1; c <= s.ColumnCount(); ++c) {
            const QString text = s.GetItemString(r, c);
            rt::CodecError e;
            if (!text.isEmpty() && !rt::toGbk(text, &e)) {
                *why = QStringLiteral("%1 第%2行第%3列（%4）：含有GBK字符集以外的字符")
                           .arg(member)
                           .arg(r)
                           .arg(c)
                           .arg(s.ColumnName(c));
                return false;
            }
        }
    return true;
}

// Reads one member; false with why.  An absent member or, unless
// emptyAllowed, a member without rows is refused.
bool readMember(const rt::UnpackedArchive &package, const QString &name, rt::DataStore &store, bool emptyAllowed,
                const QString &noRows, QString *why) {
    const rt::UnpackedMember *m = package.member(name);
    if (!m || !m->present) {
        *why = QStringLiteral("压缩文件中缺少 %1").arg(name);
        return false;
    }
    const QString shown = m->storedName.isEmpty() ? name : QDir::fromNativeSeparators(m->storedName).section(u'/', -1);
    const long n = store.ImportString(m->bytes, shown);
    if (n == rt::ImportEmptyFile && emptyAllowed)
        return true;
    if (n == rt::ImportEmptyFile || n == rt::ImportNoRows) {
        *why = noRows.arg(shown);
        return false;
    }
    if (n < 0) {
        *why = store.lastImportError().message();
        return false;
    }
    return allGbk(store, shown, why);
}

bool checkOwnUnit(const rt::DataStore &own, QString *why) {
    const QString member = ownFile();
    if (own.RowCount() != 1) {
        *why = QStringLiteral("%1 中有%2个单位，本单位只能有一个").arg(member).arg(own.RowCount());
        return false;
    }
    const QString level = own.GetItemString(1, kLevel);
    const QString code = own.GetItemString(1, kCode);
    if (level == u"1") {
        if (code.contains(u'.') || code.contains(u' ')) {
            *why = at(member, 1) + QStringLiteral("管理机构自身代码不要含空格和.");
            return false;
        }
        if (const dw::UnitCodeFault f = dw::unitCodeFault(code); f != dw::UnitCodeFault::None) {
            *why = at(member, 1) + dw::unitCodeMessage(f);
            return false;
        }
    } else if (level == u"2") {
        if (code != u".") {
            *why = at(member, 1) + QStringLiteral("成果完成单位的代码应为“.”，而不是“%1”").arg(rt::messageHead(code));
            return false;
        }
    } else {
        *why = at(member, 1) + QStringLiteral("单位类型“%1”有误，只能是1（管理机构）或2（成果完成单位）").arg(rt::messageHead(level));
        return false;
    }
    return true;
}

bool checkSubordinates(const rt::DataStore &list, const QString &ownCode, QString *why) {
    const QString member = listFile();
    QHash<QString, long> seen;
    for (long r = 1; r <= list.RowCount(); ++r) {
        const QString code = list.GetItemString(r, kCode);
        if (const dw::UnitCodeFault f = dw::unitCodeFault(code); f != dw::UnitCodeFault::None) {
            *why = at(member, r) + dw::unitCodeMessage(f);
            return false;
        }
        if (code == ownCode) {
            *why = at(member, r) + QStringLiteral("下属单位代码不能与管理机构自身代码一致!");
            return false;
        }
        if (auto it = seen.constFind(code); it != seen.cend()) {
            *why = at(member, r) + QStringLiteral("单位代码 %1 与第%2行重复").arg(code).arg(*it);
            return false;
        }
        seen.insert(code, r);
    }
    return true;
}

} // namespace

bool isRegistrationPackageName(const QString &fileName) {
    const QString f = fileName.trimmed().toLower();
    return f == u"jgb.zip" || f == u"jgb.arj";
}

std::vector<rt::ExpectedMember> registrationMembers() {
    // Both are looked for; a missing one is reported by the import.
    return {{ownFile(), true}, {listFile(), true}};
}

UnpackedPackage unpackRegistration(const QString &path) {
    const MemberLayouts layouts = [](const QString &name) -> std::optional<rt::TabLayout> {
        if (name.compare(ownFile(), Qt::CaseInsensitive) == 0)
            return rt::tabLayout(dw::definitionRef(u"d_userid"));
        if (name.compare(listFile(), Qt::CaseInsensitive) == 0)
            return rt::tabLayout(dw::definitionRef(u"d_userlist"));
        return std::nullopt;
    };
    return unpackPackage(path, registrationMembers(), packageUnpackOptions(PackageKind::Registration, layouts));
}

ArchiverResult exportRegistration(const QString &dir, const rt::DataStore &ownUnit, const rt::DataStore &subordinates,
                                  rt::ArchiveFormat format) {
    const QString target = dir.trimmed();
    const QString package = packagePath(target, QString::fromLatin1(kRegistrationStem), format);
    if (target.isEmpty() || !rt::isUsableDirectory(target))
        return failure(package, QStringLiteral("目录 %1 不存在或不能写入").arg(QDir::toNativeSeparators(target)));

    struct File {
        QString name;
        const rt::DataStore *rows;
    };
    const File files[] = {{ownFile(), &ownUnit}, {listFile(), &subordinates}};
    QByteArray bytes[2];
    for (int i = 0; i < 2; ++i)
        if (files[i].rows->SaveAsText(&bytes[i]) != 1)
            return failure(package, QStringLiteral("%1 未能生成：%2").arg(files[i].name, files[i].rows->lastError()));
    for (int i = 0; i < 2; ++i) {
        const QString path = rt::joinPath(target, files[i].name);
        QString err;
        if (!rt::writeFileAtomically(path, bytes[i], &err, false))
            return failure(package, QStringLiteral("文件 %1 未能写入：%2").arg(QDir::toNativeSeparators(path), err));
    }
    PackOptions options;
    options.format = format;
    // The arj form moves the files into the archive, as its "m" command did.
    options.removeMemberFiles = format == rt::ArchiveFormat::Arj;
    return packFiles(target, QString::fromLatin1(kRegistrationStem), {ownFile(), listFile()}, options);
}

bool readRegistration(const rt::UnpackedArchive &package, rt::DataStore &ownUnit, rt::DataStore &subordinates,
                      QString *why) {
    QString reason;
    ownUnit.Reset();
    subordinates.Reset();
    bool ok = false;
    // Memory that runs out while the members are read refuses the package
    // like any other fault; nothing has been stored yet.
    try {
        ok = readMember(package, ownFile(), ownUnit, false, QStringLiteral("%1 中没有本单位信息"), &reason) &&
             readMember(package, listFile(), subordinates, true, QStringLiteral("%1 中没有数据行"), &reason) &&
             checkOwnUnit(ownUnit, &reason) && checkSubordinates(subordinates, ownUnit.GetItemString(1, kCode), &reason);
    } catch (const std::bad_alloc &) {
        ok = false;
        reason = QStringLiteral("内存不足，不能读入机构信息文件");
    }
    if (!ok) {
        ownUnit.Reset();
        subordinates.Reset();
        if (why)
            *why = reason;
    }
    return ok;
}

bool installRegistration(rt::DataStore &ownUnit, rt::DataStore &subordinates, rt::Transaction &tr, QString *why) {
    QString reason;
    auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (ownUnit.RowCount() != 1)
        return fail(QStringLiteral("没有读入本单位信息"));
    const QString code = ownUnit.GetItemString(1, kCode);
    const QString level = ownUnit.GetItemString(1, kLevel);

    // The rules are judged and the two tables replaced in one transaction
    // that holds their locks: another desk's store of the own unit or of
    // the subordinate units waits until the import has committed.
    ownUnit.SetTransObject(tr);
    subordinates.SetTransObject(tr);
    rt::LockedScope scope(tr, {QStringLiteral("userid"), QStringLiteral("userlist")});
    if (!scope.ok())
        return fail(tr.SQLErrText);

    // The own-unit rules 4 and 5 hold for the import as for the form.
    const std::optional<StoredOwnUnit> stored = readStoredOwnUnit(tr);
    if (!stored)
        return fail(tr.SQLErrText);
    if (stored->found) {
        const std::optional<bool> inUse = achievementsCarry(stored->code, tr);
        if (!inUse)
            return fail(tr.SQLErrText);
        if (*inUse && (code != stored->code || level != stored->level))
            return fail(QStringLiteral("数据库中已有该单位数据，故其代码与属性均不能修改!（本单位代码 %1，导入的代码 %2）")
                            .arg(stored->code, code));
    }
    const std::optional<long long> count = achievementCount(tr);
    if (!count)
        return fail(tr.SQLErrText);
    if (*count != 0 && stored->level == u"1" && level != stored->level)
        return fail(QStringLiteral("数据库中已有数据，故其属性不能修改!"));

    if (!tr.exec(QStringLiteral("delete from userid")) || !tr.exec(QStringLiteral("delete from userlist")))
        return fail(tr.SQLErrText);
    if (ownUnit.Update() != 1)
        return fail(ownUnit.lastError());
    if (subordinates.Update() != 1)
        return fail(subordinates.lastError());
    if (!scope.commit())
        return fail(tr.SQLErrText);
    ownUnit.ResetUpdate();
    subordinates.ResetUpdate();
    gs_usertype = ownUnitLevel(level);
    return true;
}

} // namespace vemb
