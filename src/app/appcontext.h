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
// Help text and help title last loaded for a window.
extern QString v_help;
extern QString v_title;

namespace vemb {
// The own unit's level, stored as "1" and "2" (userid.unit_level).  Other
// is a stored level that is neither: the unit is registered, as no kind
// this system knows.
enum class UnitLevel { ManagementAgency, CompletingUnit, Other };
// "1" a management agency, "2" a completing unit; nullopt for no level, a
// null one and any other text (compared exactly).
std::optional<UnitLevel> unitLevelFrom(const std::optional<QString> &code);
// The kind of the own unit for its stored level: as unitLevelFrom, but
// Other for a level that is there and is neither (the empty text
// included); nullopt only for no level or a null one.
std::optional<UnitLevel> ownUnitLevel(const std::optional<QString> &stored);

// Path of a file in the application directory.
QString appFile(const QString &name);
} // namespace vemb

// Kind of the own unit (vemb::ownUnitLevel of the stored level), nullopt
// while no unit is registered.
extern std::optional<vemb::UnitLevel> gs_usertype;
