#pragma once
// How much the system reads of a package from outside, for each kind of
// package it reads, in this one place.  Every reader of a package (the
// achievement import, the registration import, the code-table update)
// unpacks with these options, so a crafted package is refused at the same
// bounds whatever window opened it:
//
//   - a member may be at most `member` bytes and the members together at
//     most `total` bytes, uncompressed, as their headers say and as what
//     really comes out is counted;
//   - a member must lie at the top of the package, as every package of the
//     system has it;
//   - each member is judged against its layout while it comes out (field
//     count and length of every line), so a member of the wrong shape is
//     refused before it is held.
//
// The yardstick of the report package is an agency's yearly package of
// tens of thousands of achievements: a generated package of 50,000
// achievements (with 3 completing units, 8 completers, 9 committee members
// and a patent each, 1,500 institutions and 7,500 experts; `vemb10-bench
// hostile-yardstick 50000`) has a main member of 169 MB and 282 MB in all;
// the limits leave room for more than twice that.  A registration package holds an agency and its subordinate
// units (at most a few thousand rows of a few hundred bytes), a code-table
// package one national classification (the largest, the library
// classification, about 50,000 rows of less than 200 bytes).

#include "formats/archive.h"
#include "formats/tabtext.h"

#include <QString>

#include <functional>
#include <optional>

namespace vemb {

enum class PackageKind {
    Report,         // the achievement import's report package (cgsb*.zip, cgsbqy.zip)
    Registration,   // jgb.zip: the own unit and the subordinate units
    CodeTable,      // the code-table update's packages (ztflb.zip …)
};

struct PackageLimits {
    qint64 member = 0;   // largest member, uncompressed
    qint64 total = 0;    // the members read, together
};

PackageLimits packageLimits(PackageKind kind);

// The layout an expected member is judged by as it comes out; nullopt: it
// is not judged.
using MemberLayouts = std::function<std::optional<rt::TabLayout>(const QString &expected)>;

// The unpack options every reader of a package of that kind uses: its
// limits, members only at the top of the package, and the members judged
// against their layouts as they come out.
rt::UnpackOptions packageUnpackOptions(PackageKind kind, const MemberLayouts &layouts = {});

// The options with the one rule for member paths and the screens of the
// layouts added, keeping the limits given (for callers that set their own).
rt::UnpackOptions withMemberRules(rt::UnpackOptions options, const MemberLayouts &layouts);

} // namespace vemb
