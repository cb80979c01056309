/*
 * Adapts the import engine to packages whose kind and unit are set by a button instead of being
 * read from the file name. setUnit keeps the chooser's unit, choiceRefusal tells whether it is
 * enough, and choose gives the engine the expected names and fixes the unit. load and saveInput
 * then work from that fixed unit, so choose has to come before them.
 */
#include "legacy/olderimport.h"

namespace vemb {
namespace {

// One member's two names: fixedName is used whole, codedStem gets the unit code and ".txt"
// appended. The stems differ from the fixed names for some roles, such as "cgwcdw.txt" against
// "cgdw", so neither can be derived from the other.
struct OlderMember {
    MemberRole role;
    const char *fixedName;
    const char *codedStem;
};

// The older packages' members; a coded member is stem + code + ".txt".
constexpr OlderMember kOlderMembers[] = {
    {MemberRole::Main, "vemb.txt", "vemb"},
    {MemberRole::Units, "cgwcdw.txt", "cgdw"},
    {MemberRole::Completers, "cgwcr.txt", "cgwcr"},
    {MemberRole::Committee, "jdwyhmd.txt", "jdmd"},
    {MemberRole::Patents, "zlqk.txt", "zlqk"},
};

const QString kRefusal = QStringLiteral("必须选择单位代码！");

} // namespace

const std::vector<ImportMemberSpec> &olderImportMembers() {
    static const std::vector<ImportMemberSpec> members = {
        {MemberRole::Main, "d_i_vemb", 0, MemberNeed::Rows, true, "数据导入失败!"},
        {MemberRole::Units, "d_i_cgwcdw", 0, MemberNeed::RowsOrEmpty, true, "数据导入失败!"},
        {MemberRole::Completers, "d_i_cgwcr", 0, MemberNeed::Rows, true, "数据导入失败!"},
        {MemberRole::Committee, "d_i_jdwyhmd", 0, MemberNeed::RowsOrEmpty, true, "数据导入失败!"},
        {MemberRole::Patents, "d_i_zlqk", 0, MemberNeed::Optional, true, "数据导入失败!"},
    };
    return members;
}

// For the unit code "123" the Units member is "cgdw123.txt" in a coded package and "cgwcdw.txt"
// otherwise. A role that the table lacks gives a null string.
QString olderMemberName(MemberRole role, const PackageName &package) {
    for (const OlderMember &m : kOlderMembers) {
        if (m.role != role)
            continue;
        if (package.kind == PackageName::Kind::Coded)
            return QString::fromLatin1(m.codedStem) + package.code + QStringLiteral(".txt");
        return QString::fromLatin1(m.fixedName);
    }
    return QString();
}

QString olderArchiveName(const PackageName &package) {
    return package.kind == PackageName::Kind::Coded ? QStringLiteral("cgsb") + package.code + QStringLiteral(".arj")
                                                    : QStringLiteral("cgsbqy.arj");
}

OlderImport::OlderImport() : m_engine(olderImportMembers(), &olderMemberName) {}

void OlderImport::setUnit(UnitAttribute attribute, const std::optional<ImportTarget> &unit) {
    m_attribute = attribute;
    std::optional<ImportTarget> u = unit;
    // The code becomes part of archive and member names, where surrounding blanks would keep them
    // from matching.
    if (u)
        u->code = u->code.trimmed();
    // Each button keeps its own unit, so switching between them does not lose the other's. A
    // nullopt clears the unit of the button concerned.
    if (attribute == UnitAttribute::CompletingUnit)
        m_wcdw = u;
    else if (attribute == UnitAttribute::Agency)
        m_jgdm = u;
}

// An agency's code must pass isPackageUnitCode because it is built into the file names; the
// completing unit's package has fixed names, so there any non-empty code will do.
QString OlderImport::choiceRefusal() const {
    switch (m_attribute) {
    case UnitAttribute::None:
        return kRefusal;
    case UnitAttribute::CompletingUnit:
        return st_wcdw().isEmpty() ? kRefusal : QString();
    case UnitAttribute::Agency:
        return isPackageUnitCode(st_jgdm()) ? QString() : kRefusal;
    }
    return kRefusal;
}

// With no button selected the result keeps PackageName's defaults, so ask choiceRefusal first.
PackageName OlderImport::expectedPackage() const {
    PackageName p;
    if (m_attribute == UnitAttribute::CompletingUnit) {
        p.kind = PackageName::Kind::Fixed;
    } else if (m_attribute == UnitAttribute::Agency) {
        p.kind = PackageName::Kind::Coded;
        p.code = st_jgdm();
    }
    return p;
}

ImportEngine::Choice OlderImport::choose(const QString &pathName, const QString &fileName,
                                         const rt::UnpackOptions &options) {
    const PackageName p = expectedPackage();
    const ImportEngine::Choice c = m_engine.chooseAs(pathName, fileName, p, olderArchiveName(p), options);
    // The unit is copied, so a later setUnit does not reach the chosen package. A cancelled choice
    // leaves the previous unit in place.
    if (c != ImportEngine::Choice::Cancelled)
        m_chosenUnit = m_attribute == UnitAttribute::CompletingUnit ? m_wcdw : m_jgdm;
    return c;
}

ImportEngine::LoadOutcome OlderImport::load(const EditArea &area, rt::Transaction &tr, ImportEngine::LoadHooks hooks) {
    // The caller's target hooks are overridden: the unit was settled in choose, and asking again
    // could store the package under another one.
    hooks.chooseTarget = nullptr;
    hooks.presetTarget = m_chosenUnit;
    return m_engine.load(area, tr, std::nullopt, hooks);
}

SaveInput OlderImport::saveInput(std::vector<StoredAchievement> overwrite) const {
    const QString code = m_chosenUnit ? m_chosenUnit->code : QString();
    // The kind is taken from the engine's source, not from m_attribute, which a later button click
    // may have changed. Exactly one of the two code fields is filled from the chosen unit.
    const bool fixed = m_engine.source() == ReportSource::CompletingUnit;
    return SaveInput{m_engine.source(),        UnitLevel::ManagementAgency, fixed ? code : QString(),
                     fixed ? QString() : code, m_engine.zlqk_exist, std::move(overwrite)};
}

} // namespace vemb
