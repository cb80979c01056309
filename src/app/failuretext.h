#pragma once
// A failed step as a clerk reads it: what was being done, in the user's
// words, and why, in the system's words.  The database's or the program's
// own text (English, table and column names) goes to standard error, where
// whoever looks after the installation finds it.

#include <QString>

namespace vemb {

// "<what>时出错：<reason>"; the detail is written to standard error.
QString failureText(const QString &what, const QString &detail);

// The reason a database text gives, in the system's words: a key already
// taken, the database in use at another desk, a full disk, a database that
// cannot be written, a lost connection; a Chinese text of the program that
// names nothing internal as it is; anything else as a step the database
// refused.
QString reasonInUserWords(const QString &detail);

} // namespace vemb
