/*
 * Defines the application-wide values and maps the stored unit level to its kind; appFile reads
 * gs_apppath at the call, so that has to be set first.
 */
#include "app/appcontext.h"

#include "runtime/fileops.h"

QString gs_apppath;
std::optional<vemb::UnitLevel> gs_usertype;
QString v_help;
QString v_title;

namespace vemb {

std::optional<UnitLevel> unitLevelFrom(const std::optional<QString> &code) {
    if (!code || code->isNull())
        return std::nullopt;
    if (*code == u"1")
        return UnitLevel::ManagementAgency;
    if (*code == u"2")
        return UnitLevel::CompletingUnit;
    return std::nullopt;
}

std::optional<UnitLevel> ownUnitLevel(const std::optional<QString> &stored) {
    if (!stored || stored->isNull())
        return std::nullopt;
    // For 3 or an empty text unitLevelFrom gives nullopt, which becomes Other here.
    return unitLevelFrom(stored).value_or(UnitLevel::Other);
}

QString appFile(const QString &name) { return rt::joinPath(gs_apppath, name); }

} // namespace vemb
