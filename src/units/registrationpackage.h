#pragma once
// The unit registration package: the own unit and the subordinate units as
// two tab-separated table files, packed into jgb.zip (the older form
// jgb.arj holds the same members).
//
//   gljg.TXT  the rows of d_userid: unit_code, unit_name, unit_addr,
//             unit_zip, unit_city, unit_bw, unit_level, unit_tel,
//             unit_checker, unit_email
//   xsjg.TXT  the rows of d_userlist: unit_code, unit_name, unit_addr,
//             unit_zip, unit_checker, unit_email, unit_tel, unit_lrbz,
//             unit_no
//
// The export leaves both files beside the archive.  The import reads both
// members completely and holds them to the registration's rules before it
// replaces the two tables, in one transaction.

#include "formats/archive.h"
#include "runtime/datastore.h"
#include "runtime/transaction.h"
#include "shared/archiver.h"

#include <QString>

namespace vemb {

inline constexpr const char *kOwnUnitFile = "gljg.TXT";
inline constexpr const char *kSubordinateFile = "xsjg.TXT";
inline constexpr const char *kRegistrationStem = "jgb";

// The package names the import accepts: "jgb.zip" or "jgb.arj", trimmed,
// in any letter case.
bool isRegistrationPackageName(const QString &fileName);

// The members the import reads (found by base name regardless of case).
std::vector<rt::ExpectedMember> registrationMembers();

// Unpacks a registration package for the import: the two members in
// memory, within the registration package's limits, at the top of the
// package, each judged against its layout as it comes out.
UnpackedPackage unpackRegistration(const QString &path);

// Writes dir/gljg.TXT and dir/xsjg.TXT from the rows of the two stores
// (d_userid, d_userlist) and packs them into dir/jgb.zip, replacing the two
// members of an existing package and keeping its others.  The arj form
// moves the files into jgb.arj.  dir must be an existing, writable
// directory.  The result's message says what was made or why not.
ArchiverResult exportRegistration(const QString &dir, const rt::DataStore &ownUnit,
                                  const rt::DataStore &subordinates,
                                  rt::ArchiveFormat format = rt::ArchiveFormat::Zip);

// Reads the members of an unpacked package into the two stores (emptied
// first; d_userid and d_userlist) and checks them: every line fits its
// layout, every text is GBK and fits its column, exactly one own unit with
// level "1" or "2" and a code that keeps the own-unit rules, subordinate
// codes that keep their rules, are unique and differ from the own code.
// false with the reason in why; the stores are then empty.
bool readRegistration(const rt::UnpackedArchive &package, rt::DataStore &ownUnit, rt::DataStore &subordinates,
                      QString *why);

// Replaces userid and userlist with the rows read, in one transaction, and
// sets gs_usertype from the imported level.  Refused, changing nothing,
// when achievement rows carry the stored own code and the package has
// another code or level, or when a management agency with achievement rows
// would become another kind of unit.  false with the reason in why.
bool installRegistration(rt::DataStore &ownUnit, rt::DataStore &subordinates, rt::Transaction &tr, QString *why);

} // namespace vemb
