#pragma once
// Who made an achievement report package, as the import carries it from
// the package's name through the target chooser to the save, and its code
// (dwsx).
//
//   CompletingUnit  "wcdw"  the fixed-name package of an achievement-completing unit
//   Institution     "cgjg"  the coded package of a management agency

#include <QString>

#include <optional>

namespace vemb {

enum class ReportSource { CompletingUnit, Institution };

// The source a code names; nullopt for any other text (compared exactly).
std::optional<ReportSource> reportSourceFrom(const QString &code);

// "wcdw" or "cgjg".
QString reportSourceCode(ReportSource source);

// The code of an optional source, "" for none.
inline QString reportSourceCode(const std::optional<ReportSource> &source) {
    return source ? reportSourceCode(*source) : QString();
}

} // namespace vemb
