#pragma once
// Registration of the dBASE data source "cl" for the current user, through
// unixODBC's installer library: the driver's library from the drivers' file
// (odbcinst.ini), the settings "Start" and "UID" from regedit.ini in the
// application directory, written as section [cl] of the user's data-source
// file (~/.odbc.ini, or the file ODBCINI names), which is kept readable by
// its owner only.  No password goes into it.  A write that fails removes
// what this call wrote.  Nothing in the system calls it; it is there for a
// caller that wants the dBASE files reachable through ODBC.

#include <QString>

namespace vemb {

// The dBASE-file driver's name as the drivers' file registers it.
inline constexpr const char *kDbaseOdbcDriver = "dBASE";
inline constexpr const char *kDbaseDataSource = "cl";

// Registers the data source over database location path.  Failures are
// shown in a message box titled "错误"; returns whether it was registered.
bool wf_setodbc_dbf(const QString &appPath, const QString &path,
                    const QString &driver = QString::fromLatin1(kDbaseOdbcDriver));

// The user's data-source file unixODBC writes.
QString userOdbcIniPath();

} // namespace vemb
