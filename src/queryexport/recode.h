#pragma once
// Re-coding a report package (上报文件改名): the members of a fixed-name
// package (cgsbqy.zip, older cgsbqy.arj) or of a coded one (cgsb<code>.zip
// or .arj) packed again, byte for byte, as cgsb<new>.zip beside it, the
// member names carrying the new code.  The codes inside the rows stay as
// they were: only the names change.
//
// Members, in the order the new archive holds them:
//   #  fixed name    coded name (old code O)   new name (code N)
//   1  vemb.txt      vemb O .txt               vemb N .txt
//   2  cgwcr.txt     cgwcr O .txt              cgwcr N .txt
//   3  cgwcdw.txt    cgdw O .txt               cgdw N .txt
//   4  jdwyhmd.txt   jdmd O .txt               jdmd N .txt
//   5  zlqk.txt      zlqk O .txt               zlqk N .txt
//   6  unit.txt      unit O .txt               unit N .txt     (optional)
//   7  expert.txt    exp O .txt                exp N .txt      (optional)
// Old names are found regardless of letter case (packages write ".TXT").
//
// The chosen package is unpacked into a private temporary folder when it is
// chosen, so that a damaged or foreign file is refused before anything
// else; the new archive is built whole beside the package and renamed over
// an older one of its name.  The chosen package is never changed.

#include "formats/archive.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vemb {

inline constexpr int kRecodeMemberCount = 7;
inline constexpr int kRecodeRequiredMembers = 5;

// The member names in archive order: of a fixed-name package (coded false)
// or of a coded package with this code.
QStringList recodeMemberNames(bool coded, const QString &code);

// A package the user chose, unpacked.
struct RecodeChoice {
    QString path;      // the chosen file
    QString fileName;  // its name, trimmed
    QString dir;       // its folder, ending in "/"
    bool coded = false;
    QString oldCode;   // of a coded package, in the letter case of the name
    std::unique_ptr<rt::UnpackedFolder> folder;
    QStringList absent;   // optional members the package does not hold
};

// Checks the chosen file's name and unpacks it.  nullopt with message set
// when the name is not that of a report package ("所选文件非成果上报文件")
// or the file cannot be unpacked.
std::optional<RecodeChoice> chooseRecodePackage(const QString &path, QString *message);

// The new code as typed, checked: "" when it is acceptable (trimmed, three
// ASCII letters or digits, not the old code in any letter case), else the
// message for the user.
QString checkRecodeCode(const QString &typed, const RecodeChoice &choice);

// The archive name for the new code: "cgsb" + code + ".zip".
QString recodedArchiveName(const QString &newCode);

// Packs the members under the new names into dir/cgsb<new>.zip, replacing
// an older archive of that name whole.  False with why set; the folder then
// holds no new archive and an older one is unchanged.
bool recodePackage(const RecodeChoice &choice, const QString &newCode, QString *archivePath, QString *why);

} // namespace vemb
