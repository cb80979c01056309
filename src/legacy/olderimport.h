#pragma once
// The older import window's rules (w_sjdr) on the achievement import's
// engine: five-member arj packages, whose kind and unit come from the
// window's unit buttons, not from the file's name.
//
//   unit button        package         members (C: the chosen unit's code)
//   成果完成单位 rb_dw   cgsbqy.arj      vemb, cgwcdw, cgwcr, jdwyhmd, zlqk .txt
//   成果管理机构 rb_jg   cgsb + C + .arj vemb, cgdw, cgwcr, jdmd, zlqk + C + .txt
//
// Names are compared regardless of letter case (the packages were made on
// a system that ignored it).  The unit button opens the unit chooser, whose
// unit becomes the package's unit; the choice is refused until a button is
// selected and its unit has a code.  The kind and code are fixed when the
// package is chosen, so a later click on a unit button changes nothing of
// the chosen package.

#include "import/importengine.h"
#include "import/importsave.h"

#include <optional>
#include <vector>

namespace vemb {

// The five members in the order they are read, with the load's rules: the
// main member and the completers must have rows, the completing units and
// the committee must be there (empty or not), the patents may be missing.
const std::vector<ImportMemberSpec> &olderImportMembers();

// The member names of the older packages, as a table.
QString olderMemberName(MemberRole role, const PackageName &package);
// "cgsbqy.arj", or "cgsb" + code + ".arj".
QString olderArchiveName(const PackageName &package);

enum class UnitAttribute { None, CompletingUnit, Agency };   // rb_1, rb_dw, rb_jg

class OlderImport {
public:
    OlderImport();

    // A unit button was selected and the chooser gave this unit (nullopt
    // when it was cancelled: the button's code is then empty).
    void setUnit(UnitAttribute attribute, const std::optional<ImportTarget> &unit);
    UnitAttribute attribute() const { return m_attribute; }
    QString st_wcdw() const { return m_wcdw ? m_wcdw->code : QString(); }
    QString st_jgdm() const { return m_jgdm ? m_jgdm->code : QString(); }

    // "" when the package may be chosen, else the refusal.
    QString choiceRefusal() const;
    // The package the unit buttons ask for now.
    PackageName expectedPackage() const;

    ImportEngine::Choice choose(const QString &pathName, const QString &fileName,
                                const rt::UnpackOptions &options = packageUnpackOptions(PackageKind::Report));
    // The load of the chosen package into the edit area, its target the
    // unit of the choice.
    ImportEngine::LoadOutcome load(const EditArea &area, rt::Transaction &tr, ImportEngine::LoadHooks hooks = {});

    ImportEngine &engine() { return m_engine; }
    const ImportEngine &engine() const { return m_engine; }
    // The unit the chosen package is stored under.
    const std::optional<ImportTarget> &chosenUnit() const { return m_chosenUnit; }
    // What the save of the loaded package reads: the unit chosen with the
    // package (the completing unit's code for the fixed-name package,
    // otherwise the agency's, or the loaded codes when that is the own
    // unit), as the import of an agency stores them, and
    // the stored achievements the loaded ones replace.
    SaveInput saveInput(std::vector<StoredAchievement> overwrite) const;

private:
    ImportEngine m_engine;
    UnitAttribute m_attribute = UnitAttribute::None;
    std::optional<ImportTarget> m_wcdw;
    std::optional<ImportTarget> m_jgdm;
    std::optional<ImportTarget> m_chosenUnit;
};

} // namespace vemb
