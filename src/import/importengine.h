#pragma once
// The achievement import up to a loaded, checked edit area: the choice of a
// report package, the target institution, and the load of its members.
// Free of widgets, and it asks and shows nothing itself: the load hands its
// question to the window's answer (LoadHooks::confirm) and returns the
// notice the window tells (import/ui/importbuttons.h asks and tells for
// both import windows).
//
// The package is read through the archive service into memory when it is
// chosen, within the report package's limits (shared/packagelimits.h: the
// member and total sizes, members at the top of the package, each member
// judged against its layout's bounds as it comes out), and never unpacked
// beside itself, so nothing of an earlier
// package can be loaded and nothing in the package's folder is touched.
// A new choice drops the earlier package; a cancelled dialog changes
// nothing.  The load lets go of each member's bytes as soon as its store
// holds them, so the members and the stores are not in memory twice; a
// load that fails after that reads the package file again when it is
// tried once more, and refuses it when the file is no longer the one
// chosen (its size, modification time or a member's contents differ).
//
// The load reads every member whole and checks it (field counts, GBK,
// types, widths in GBK bytes, the registration numbers and achievement keys
// of the main member) before the edit area is filled; a refused member is
// named with line and column and nothing is loaded.  Which members a
// package has, which layouts they fill and how each is judged is data
// (ImportMemberSpec), so that another import window can run the same
// engine on its own set.

#include "app/appcontext.h"
#include "formats/archive.h"
#include "import/editarea.h"
#include "import/packagename.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "shared/packagelimits.h"
#include "shared/reportpackage.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vemb {

// How the load judges a member.
enum class MemberNeed {
    Rows,          // must be there with at least one row
    RowsOrEmpty,   // must be there; may be empty
    Optional,      // read when it is there; may be empty
};

struct ImportMemberSpec {
    MemberRole role;
    const char *definition;   // layout of its store
    int columns = 0;          // leading columns of the layout the member fills (0: all)
    MemberNeed need = MemberNeed::Optional;
    bool judged = true;       // an Optional member that is there but is not counted
    const char *failure = nullptr;   // the judgement's message when the member fails its need
};

// The seven members of the report package as the import window reads them.
const std::vector<ImportMemberSpec> &reportImportMembers();

// The report package's member of a role (the roles follow the package's
// member order).
ReportMember reportMemberOf(MemberRole role);

// The name of a member in a package of that name (the member names of the
// report package, found in the archive regardless of letter case).
QString importMemberName(MemberRole role, const PackageName &package);

// The institution that receives the package's achievements.
struct ImportTarget {
    QString code;
    QString name;
};

// The name a member of a role has in a package (importMemberName for the
// report package; another import window may read other names).
using MemberNameRule = std::function<QString(MemberRole role, const PackageName &package)>;

class ImportEngine {
public:
    explicit ImportEngine(std::vector<ImportMemberSpec> members = reportImportMembers(), MemberNameRule names = {});

    // ---- package choice ---------------------------------------------------
    enum class Choice {
        Cancelled,            // the dialog gave no file: nothing changed
        CompletingUnitOnly,   // a completing unit chose another name than cgsbqy
        WrongName,            // not a report package
        NotUnpacked,          // the package cannot be read (reason())
        Unpacked,             // the package is in memory
    };
    // pathName and fileName as the file dialog gives them; userType the
    // own unit's kind (gs_usertype).
    Choice choose(const QString &pathName, const QString &fileName, const std::optional<UnitLevel> &userType,
                  const rt::UnpackOptions &options = packageUnpackOptions(PackageKind::Report));
    // A choice whose kind and code the window fixed before the dialog (the
    // older import window): the file's name must be archiveName regardless
    // of letter case, otherwise WrongName; the members are those of
    // `package`.
    Choice chooseAs(const QString &pathName, const QString &fileName, const PackageName &package,
                    const QString &archiveName,
                    const rt::UnpackOptions &options = packageUnpackOptions(PackageKind::Report));
    // The notice for an outcome ("" when there is nothing to say).
    QString choiceNotice(Choice c) const;

    QString path() const { return m_path; }       // sle_1
    QString folder() const { return m_folder; }   // st_currpath, ending in "/"
    // st_drwjjb: "S" once the chosen package has been unpacked, until it is forgotten.
    QString flag() const { return m_unpackSucceeded ? QStringLiteral("S") : QString(); }
    // Who made the last accepted package (the save receives it); dwsx()
    // its code ("wcdw" or "cgjg", "" before any).
    std::optional<ReportSource> source() const { return m_source; }
    QString dwsx() const { return reportSourceCode(m_source); }
    QString importjgdm() const { return m_importjgdm; }
    QString reason() const { return m_reason; }
    bool unpacked() const { return m_package.has_value(); }
    const std::vector<ImportMemberSpec> &members() const { return m_members; }
    // The member name of a role in the chosen package.
    QString memberName(MemberRole role) const;

    // ---- target institution ------------------------------------------------
    // Set by the load from the chooser; reset at every load.
    const std::optional<ImportTarget> &target() const { return m_target; }
    // The window's hidden texts as the save reads them.
    QString st_wcdw() const;
    QString st_jgdm() const;
    QString st_jgmc() const;

    // ---- load --------------------------------------------------------------
    struct LoadHooks {
        // The chooser w_jgxz; nullopt when cancelled or closed.
        std::function<std::optional<ImportTarget>()> chooseTarget;
        // Called once reading begins (the window disables cb_1, shows st_dr).
        std::function<void()> readingStarts;
        // The receiving unit when the window has chosen it already (the
        // older import window, at its unit buttons): the load asks nothing.
        std::optional<ImportTarget> presetTarget;
        // The answer to the load's question (whether a coded package of
        // another institution is merged into the target; true goes on).
        // Without it the question is answered Cancel.
        std::function<bool(const rt::MessageBoxCall &question)> confirm;
    };
    enum class Load {
        Stopped,   // a question was cancelled or a check refused before reading
        Failed,    // a member was refused or the judgement failed: nothing loaded
        Loaded,
    };
    struct LoadOutcome {
        Load result = Load::Stopped;
        QString counts;                       // sle_2 after a good load
        std::array<long, 4> orphans{};        // child rows without an achievement, per child role
        // What the window tells after the load, in this box (text "" when
        // there is nothing to tell: the question was cancelled).
        rt::MessageBoxCall notice;
        long orphanTotal() const { return orphans[0] + orphans[1] + orphans[2] + orphans[3]; }
    };
    // Runs the load: its question through hooks.confirm, its notice in the
    // outcome.
    LoadOutcome load(const EditArea &area, rt::Transaction &tr, const std::optional<UnitLevel> &userType,
                     const LoadHooks &hooks);

    bool zlqk_exist = false;

    // "总共导入：N   其中：应用成果：a基础理论：b软科学：c" of the main rows.
    static QString countsText(const rt::DataStore &main);

private:
    struct Read;
    bool readMembers(const EditArea &area, Read &read, QString *why);
    bool checkMainKeys(const rt::DataStore &main, QString *why) const;
    void forgetPackage();
    QString beginChoice(const QString &path, const QString &fileName);
    bool readPackage(const QString &path, std::optional<rt::UnpackedArchive> &package, QString *reason) const;
    bool rereadPackage(QString *why);
    Choice unpack(const QString &path, const PackageName &name, const rt::UnpackOptions &options);
    QString nameOf(MemberRole role) const;

    std::vector<ImportMemberSpec> m_members;
    MemberNameRule m_names;
    QString m_path;
    QString m_folder;
    bool m_unpackSucceeded = false;
    std::optional<ReportSource> m_source;
    QString m_importjgdm;
    QString m_reason;
    PackageName m_name;
    std::optional<rt::UnpackedArchive> m_package;
    // What a re-read of the chosen package is checked against: the file's
    // size and modification time at the choice, and the SHA-1 of each
    // member whose bytes the load let go ("" while they are held).
    rt::UnpackOptions m_options;
    qint64 m_fileSize = -1;
    QDateTime m_fileModified;
    std::vector<QByteArray> m_released;
    std::optional<ImportTarget> m_target;
};

// The judgement of a load from what each member gave: present, and its
// number of rows.  "" when the load is good, else the message that says
// what is missing or empty.
struct MemberCount {
    bool present = false;
    long rows = 0;
};
QString judgeLoad(const std::vector<ImportMemberSpec> &members, const std::array<MemberCount, kMemberRoles> &counts);

} // namespace vemb
