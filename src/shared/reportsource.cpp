/*
 * Translates the package source to its text code and back in two mirrored functions, so a new
 * source needs a branch in both; unknown text yields nullopt.
 */
#include "shared/reportsource.h"

namespace vemb {

std::optional<ReportSource> reportSourceFrom(const QString &code) {
    if (code == u"wcdw")
        return ReportSource::CompletingUnit;
    if (code == u"cgjg")
        return ReportSource::Institution;
    return std::nullopt;
}

QString reportSourceCode(ReportSource source) {
    switch (source) {
    case ReportSource::CompletingUnit:
        return QStringLiteral("wcdw");
    case ReportSource::Institution:
        return QStringLiteral("cgjg");
    }
    return QString();
}

} // namespace vemb
