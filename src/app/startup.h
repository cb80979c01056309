#pragma once
// The application object's start-up: the connection settings from
// "vemb10.ini", the connection, and the application directory.

#include "runtime/transaction.h"

#include <QString>
#include <QStringList>

namespace vemb {

inline constexpr const char *kAppName = "vemb10";
inline constexpr const char *kIniFile = "vemb10.ini";
inline constexpr const char *kProfileSection = "profile vemb10";

// Reads the eight keys of "profile vemb10", in their order, each with ""
// as default, into the connection properties, and switches auto-commit on.
void readConnectionSettings(rt::Transaction &tr, const QString &iniPath);

// The working directory as the application directory, ending in "/".
QString captureAppPath(const QString &workingDirectory);

// Reads the settings of the ini in dir into tr (setting its base
// directory) without connecting.  False, with the reason in tr.SQLErrText,
// when the ini is missing (an installation whose making stopped before its
// ini is named as such) or cannot be read.
bool loadSettingsFromIni(rt::Transaction &tr, const QString &dir);

// Reads the settings of the ini in dir and connects.  On failure returns
// false; the reason (the database's text where there is one) is in
// tr.SQLErrText.
bool connectFromIni(rt::Transaction &tr, const QString &dir);

// Removes from the application directory what runs of this program that
// were stopped half-way left there (temporary files of its own naming).
void sweepApplicationFolder(const QString &dir);

// The windows that no menu item opens, which `vemb10 --open NAME` opens
// once the user has logged in and the main frame is up.
const QStringList &openableWindows();
bool isOpenableWindow(const QString &name);

// The window the start-up was asked to open after the login ("" for none);
// the login opens it over the main frame.
void setWindowAfterLogin(const QString &name);
QString windowAfterLogin();

} // namespace vemb
