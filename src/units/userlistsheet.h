#pragma once
// The subordinate-unit spreadsheet: the stored subordinate units of table
// `userlist` as an Excel worksheet, for use outside the system.

#include "runtime/transaction.h"

#include <QString>

namespace vemb {

// The file name in the application directory.
inline constexpr const char *kUserlistSheet = "userlist.xls";

// Writes the worksheet to path: a heading row (单位代码, 单位名称, 单位地址,
// Email, 单位电话), then one row per stored unit in code order, read from the
// database (not from any list on the screen).  A file of that name is
// replaced.  false with the reason in err when the rows cannot be read or
// the file cannot be written; an older file then stays as it was.
bool writeUserlistSheet(const QString &path, rt::Transaction &tr, QString *err = nullptr);

// The "生成EXCEL表" button: writes gs_apppath + "userlist.xls" and tells the
// user where it went, or why it could not be written.
bool exportUserlistSheet(rt::Transaction &tr = sqlca);

} // namespace vemb
