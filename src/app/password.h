#pragma once
// The two passwords of the system, held in the database: the management
// password (vembadm.adm_pwd) asked at login, and the administrator password
// (inipw.pw) in front of initialisation, backup and restore.
//
// Stored form: yescrypt ("$y$..."), salted.  A value not in that form is a
// plain password written by an earlier installation; it still admits and is
// replaced by the stored form at the next change.  Typing the stored form
// itself never admits.  No password is built into the program: with nothing
// stored (no row, null or empty) every check refuses, and the change dialog
// sets the first one.

#include "runtime/transaction.h"

#include <QString>
#include <optional>

namespace vemb {

enum class PasswordKind { Management, Administrator };

// How the typed text is compared.
enum class MatchRule {
    // The login: typed text trimmed; a plain stored value compared as is.
    TrimTyped,
    // Initialisation and the change dialogs: typed text trimmed, a plain
    // stored value trimmed too.
    TrimBoth,
    // The backup and restore gates: typed text exactly as typed.
    Exact,
};

// Every password field of the system takes at most this many characters:
// the change dialogs store at most 8, so a longer field would cut what the
// user types unseen, or take a password that could never be set.
inline constexpr int kPasswordMaxLength = 8;
// What the change dialogs say beside their new-password fields.
inline QString passwordLengthHint() { return QStringLiteral("（最多8个字符）"); }

struct StoredPassword {
    // nullopt: no row, a null value or a failed read.
    std::optional<QString> value;
    // The read failed (the database's text in error); checks refuse, and no
    // first password may be set over it.
    bool readFailed = false;
    QString error;
    // A password is set when a non-empty value is stored.
    bool isSet() const { return value && !value->isEmpty(); }
};

StoredPassword readStoredPassword(rt::Transaction &tr, PasswordKind kind);

bool isStoredForm(const QString &stored);
// Makes the stored form of a password; empty on failure of the hash library.
QString makeStoredForm(const QString &password);

bool passwordMatches(const QString &typed, const StoredPassword &stored, MatchRule rule);

// Writes the stored form of the (already trimmed) new password into the
// table's single row, creating the row when there is none; one transaction.
// On failure returns false with the database's text in err.
bool writeStoredPassword(rt::Transaction &tr, PasswordKind kind, const QString &newPassword,
                         QString *err = nullptr);

// The checks of the two change dialogs, in their order.
struct PasswordChangeInput {
    QString oldPassword;
    QString newPassword;
    QString confirmation;
};
enum class PasswordChangeResult {
    Changed,
    OldMissing,      // "您必须输入原口令！"
    OldWrong,        // "对不起！原口令错，您不能更改口令！"
    NewEmpty,        // "新口令不能为空！"
    NewMismatch,     // "两次输入的新口令不一致！"
    ReadFailed,      // the stored password could not be read
    WriteFailed,     // the database refused the update
};
struct PasswordChangeOutcome {
    PasswordChangeResult result;
    QString message;        // the text to show
    QString newPassword;    // the stored password, as the opener's field gets it
};
PasswordChangeOutcome changePassword(rt::Transaction &tr, PasswordKind kind,
                                     const PasswordChangeInput &in);

} // namespace vemb
