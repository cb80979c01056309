#pragma once
// The names of the report packages the achievement import accepts.
//
//   cgsbqy.zip, cgsbqy.arj   the fixed-name package of an achievement-
//                            completing unit (import mode "wcdw")
//   cgsb + C + . + zip|arj   the coded package of a management agency with
//                            the unit code C (import mode "cgjg")
//
// Letters are compared regardless of case; positions count bytes of the
// name in GBK, as the names were made: a coded name is exactly 11 bytes,
// its eighth byte (normally the dot) may be any byte, and the code keeps
// the letter case of the name.  The code must be a unit code (three GBK
// bytes, none of the characters a file name may not hold), since it names
// the members read from the package.

#include "shared/reportsource.h"

#include <QString>

#include <optional>

namespace vemb {

struct PackageName {
    enum class Kind {
        Other,   // not a report package
        Fixed,   // cgsbqy.zip / cgsbqy.arj
        Coded,   // cgsb + code
    };
    Kind kind = Kind::Other;
    QString code;   // the unit code of a coded package

    // Who made a report package: the fixed name a completing unit, the
    // coded one a management agency; nullopt for another name.
    std::optional<ReportSource> source() const;
    // The import mode: "wcdw", "cgjg", or "" for another name.
    QString mode() const { return reportSourceCode(source()); }
};

// The kind of a file name (the name alone, without its folder; blanks
// around it are ignored).
PackageName classifyPackageName(const QString &fileName);

} // namespace vemb
