#pragma once
// The application-wide values that every part of the system shares.

#include <QString>
#include <optional>

// The application directory: the working directory at start-up, ending in
// "/".  Prefix of every file the system keeps for itself.
extern QString gs_apppath;
// Kind of the own unit: "1" management agency, "2" achievement-completing
// unit, any other stored level as it is, nullopt while no unit is registered.
extern std::optional<QString> gs_usertype;
// Help text and help title last loaded for a window.
extern QString v_help;
extern QString v_title;

namespace rt {
// Path of a file in the application directory.
QString appFile(const QString &name);
// Normalises a directory to end in exactly one "/".
QString withTrailingSlash(const QString &dir);
} // namespace rt
