/*
 * Turns a package kind into the bounds and checks for unpacking: packageUnpackOptions takes the
 * two sizes from packageLimits and passes the options through withMemberRules, which a caller with
 * limits of its own calls directly.
 */
#include "shared/packagelimits.h"

#include <memory>

namespace vemb {
namespace {

constexpr qint64 kMiB = 1024 * 1024;

} // namespace

PackageLimits packageLimits(PackageKind kind) {
    switch (kind) {
    case PackageKind::Report:
        return {384 * kMiB, 768 * kMiB};
    case PackageKind::Registration:
        return {4 * kMiB, 8 * kMiB};
    case PackageKind::CodeTable:
        return {32 * kMiB, 32 * kMiB};
    }
    return {};
}

rt::UnpackOptions withMemberRules(rt::UnpackOptions options, const MemberLayouts &layouts) {
    options.topLevelOnly = true;
    // The lambda keeps its own copy of layouts, because it runs during unpacking, after this call
    // has returned. Without layouts the options' screen is left as it was.
    if (layouts)
        options.screen = [layouts](const QString &expected) -> std::unique_ptr<rt::MemberScreen> {
            const std::optional<rt::TabLayout> layout = layouts(expected);
            if (!layout)
                return nullptr;
            return std::make_unique<rt::TabTextScreen>(*layout, expected);
        };
    return options;
}

rt::UnpackOptions packageUnpackOptions(PackageKind kind, const MemberLayouts &layouts) {
    rt::UnpackOptions options;
    const PackageLimits l = packageLimits(kind);
    options.maxMemberSize = l.member;
    options.maxTotalSize = l.total;
    return withMemberRules(options, layouts);
}

} // namespace vemb
