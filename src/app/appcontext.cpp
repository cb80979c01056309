#include "app/appcontext.h"

#include "runtime/fileops.h"

QString gs_apppath;
std::optional<QString> gs_usertype;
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

QString appFile(const QString &name) { return rt::joinPath(gs_apppath, name); }

} // namespace vemb
