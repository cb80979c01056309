/*
 * Reads, checks and replaces the two database-held passwords. A check goes by the shape of the
 * stored value: one starting with "$y$" is hashed against, while other text is compared as a plain
 * password. A change reads the stored value first, tests the old password, then the new pair, and
 * lastly hashes and writes under a table lock. Failures come back as result values carrying a
 * text, so callers must look at the result before relying on a change.
 */
#include "app/password.h"

#include "runtime/writelock.h"

#include <QRandomGenerator>
#include <crypt.h>
#include <cstring>

namespace vemb {
namespace {

QString tableOf(PasswordKind k) {
    return k == PasswordKind::Management ? QStringLiteral("vembadm") : QStringLiteral("inipw");
}
QString columnOf(PasswordKind k) {
    return k == PasswordKind::Management ? QStringLiteral("adm_pwd") : QStringLiteral("pw");
}

// Collects the differences of all bytes before answering, so the time taken does not show where
// the first mismatch lies. Unequal lengths are refused at once, which also keeps b[i] within
// range.
bool constantTimeEqual(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool hashMatches(const QString &typed, const QString &stored) {
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    // The whole stored string serves as the setting: crypt_r takes method, cost and salt from its
    // front and yields a full string, which equals the stored one when the password is right.
    QByteArray setting = stored.toLatin1();
    const char *h = crypt_r(typed.toUtf8().constData(), setting.constData(), &data);
    // crypt_r reports failure as null or as a string starting with "*", depending on the build, so
    // both are refused.
    if (!h || h[0] == '*')
        return false;
    return constantTimeEqual(QByteArray(h), setting);
}

} // namespace

StoredPassword readStoredPassword(rt::Transaction &tr, PasswordKind kind) {
    StoredPassword sp;
    QVariantList row;
    auto found = tr.selectRow(
        QStringLiteral("select %1 from %2").arg(columnOf(kind), tableOf(kind)), {}, &row);
    // Several rows: the first one is the password, as the single-row read
    // of a table that should hold one row would take it.
    if (found == rt::Transaction::Found::Error) {
        sp.readFailed = true;
        sp.error = tr.SQLErrText;
    } else if ((found == rt::Transaction::Found::One || found == rt::Transaction::Found::Many) &&
               !row.isEmpty() && !row.front().isNull()) {
        sp.value = row.front().toString();
    }
    return sp;
}

bool isStoredForm(const QString &stored) { return stored.startsWith(u"$y$"); }

QString makeStoredForm(const QString &password) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    unsigned char rnd[32];
    for (auto &b : rnd)
        b = static_cast<unsigned char>(QRandomGenerator::system()->bounded(256));
    // A count of 0 asks the library for its default cost. The salt text carries that cost, so
    // hashes made at another cost still verify.
    if (!crypt_gensalt_rn("$y$", 0, reinterpret_cast<const char *>(rnd), sizeof rnd, salt,
                          sizeof salt))
        return QString();
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    const char *h = crypt_r(password.toUtf8().constData(), salt, &data);
    if (!h || h[0] == '*')
        return QString();
    return QString::fromLatin1(h);
}

bool passwordMatches(const QString &typed, const StoredPassword &stored, MatchRule rule) {
    if (!stored.isSet())
        return false;
    QString t = rule == MatchRule::Exact ? typed : typed.trimmed();
    const QString &s = *stored.value;
    if (isStoredForm(s))
        return hashMatches(t, s);
    // With plain "abc " stored and " abc " typed, TrimBoth compares "abc" with "abc" and admits;
    // TrimTyped compares "abc" with "abc " and refuses, as does Exact with " abc ".
    QString plain = rule == MatchRule::TrimBoth ? s.trimmed() : s;
    return constantTimeEqual(t.toUtf8(), plain.toUtf8());
}

bool writeStoredPassword(rt::Transaction &tr, PasswordKind kind, const QString &newPassword,
                         QString *err) {
    QString stored = makeStoredForm(newPassword);
    if (stored.isEmpty()) {
        if (err)
            *err = QStringLiteral("无法生成口令的存储形式。");
        return false;
    }
    rt::LockedScope scope(tr, {tableOf(kind)});
    bool ok = scope.ok() &&
              tr.exec(QStringLiteral("update %1 set %2 = ?").arg(tableOf(kind), columnOf(kind)),
                      {stored});
    // The update has no where clause, so zero affected rows means the table is empty and the row
    // must be inserted.
    if (ok && tr.SQLNRows == 0)
        ok = tr.exec(QStringLiteral("insert into %1 (%2) values (?)").arg(tableOf(kind), columnOf(kind)),
                     {stored});
    if (ok)
        ok = scope.commit();
    if (!ok && err)
        *err = tr.SQLErrText;
    return ok;
}

PasswordChangeOutcome changePassword(rt::Transaction &tr, PasswordKind kind,
                                     const PasswordChangeInput &in) {
    StoredPassword stored = readStoredPassword(tr, kind);
    // A password that cannot be read is not a missing one: setting a "first"
    // password over it would skip the old-password check.
    if (stored.readFailed)
        return {PasswordChangeResult::ReadFailed, QStringLiteral("读取原口令失败：%1").arg(stored.error), {}};
    QString oldTrimmed = in.oldPassword.trimmed();
    // With nothing stored there is no old password to give: this is how the
    // first password of an installation is set.
    if (stored.isSet()) {
        if (oldTrimmed.isEmpty())
            return {PasswordChangeResult::OldMissing, QStringLiteral("您必须输入原口令！"), {}};
        if (!passwordMatches(oldTrimmed, stored, MatchRule::TrimBoth))
            return {PasswordChangeResult::OldWrong,
                    QStringLiteral("对不起！原口令错，您不能更改口令！"), {}};
    }
    QString n = in.newPassword.trimmed();
    QString c = in.confirmation.trimmed();
    // Only two blank entries count as empty; a blank beside "abc" falls through to the mismatch
    // message.
    if (n.isEmpty() && c.isEmpty())
        return {PasswordChangeResult::NewEmpty, QStringLiteral("新口令不能为空！"), {}};
    if (n != c)
        return {PasswordChangeResult::NewMismatch, QStringLiteral("两次输入的新口令不一致！"), {}};
    // Stored trimmed: the login trims what it is given, so blanks at the
    // ends of a password could never be typed back.
    QString err;
    if (!writeStoredPassword(tr, kind, n, &err))
        return {PasswordChangeResult::WriteFailed,
                QStringLiteral("口令更改失败：%1").arg(err), {}};
    return {PasswordChangeResult::Changed, QStringLiteral("您已经成功地更改了口令"), n};
}

} // namespace vemb
