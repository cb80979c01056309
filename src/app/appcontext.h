#pragma once
// The application-wide values that every part of the system shares.  They
// belong to the application, not to the platform layer: the runtime takes
// what it needs of them as arguments (the picture controls, for one, are
// told the application directory by rt::setPictureFolder).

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

namespace vemb {
// The own unit's level, stored as "1" and "2" (userid.unit_level,
// gs_usertype).
enum class UnitLevel { ManagementAgency, CompletingUnit };
// "1" a management agency, "2" a completing unit; nullopt for no level, a
// null one and any other text (compared exactly).
std::optional<UnitLevel> unitLevelFrom(const std::optional<QString> &code);

// Path of a file in the application directory.
QString appFile(const QString &name);
} // namespace vemb
