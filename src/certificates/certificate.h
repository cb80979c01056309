#pragma once
// The certificates of one achievement: what the certificate window reads
// once when it opens (the achievement, the issuing authority, the region
// word, the completing units and the completers), the choice of units and of
// one completer, and the one data model of a certificate that the preview,
// the printer and the word-processor document are all made from.
//
// Text values keep null apart from "": a null QString is a null value.

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace rt {
class DataStore;
class Transaction;
} // namespace rt

namespace vemb {

// The five columns of the current achievement that the window reads from
// the achievement list.
struct CertAchievement {
    QString item4;     // registration number (first half of the key)
    QString dqdm;      // owner unit code (second half of the key)
    QString item9;     // the first completing unit
    QString item3;     // the achievement's name
    QString item120;   // the number printed after "登记号"; may be null
};

// The achievement of row curRow of an achievement list; nullopt when curRow
// is not one of the list's rows (0, negative or past the end), which the
// window treats as "no current achievement".
std::optional<CertAchievement> currentAchievement(const rt::DataStore &list, long curRow);

struct Completer {
    QString name;       // item_180 as stored
    int seq = 0;        // item_187
    QString workUnit;   // item_185; may be null
};

// What the window reads when it opens.
struct CertificateContext {
    std::optional<CertAchievement> achievement;
    QString unitname;                  // the issuing authority: the own unit's name
    QString cityname;                  // the region word
    QStringList units;                 // item9, then the other completing units by item_176, each once
    std::vector<Completer> completers; // by item_187
};

// The region word of the own unit code: the name of the province with that
// code, else the name of the ministry with that code, else "".  The code is
// compared trimmed (char columns may come back padded).
QString regionWord(rt::Transaction &tr, const QString &ownCode);

// Reads the own unit, the region word and the two lists; with no achievement
// only the empty context.
CertificateContext loadContext(rt::Transaction &tr, const std::optional<CertAchievement> &achievement);

// ---- the unit choice --------------------------------------------------------

constexpr int kUnitSlots = 6;
using UnitSlots = std::array<QString, kUnitSlots>;

// The chosen units: the selected items in list order, whatever the order of
// selecting, and their names joined by ";" (the choice field's text).
struct UnitChoice {
    QStringList chosen;
    QString text;
};
UnitChoice chooseUnits(const QStringList &items, const std::vector<bool> &selected);

// The six unit places: the no-unit form (item9 alone) when the choice field
// is empty, otherwise the chosen units, "" past the last one.
UnitSlots noUnitSlots(const QString &item9);
UnitSlots chosenUnitSlots(const QStringList &chosen);
UnitSlots slotsFor(const UnitChoice &choice, const QString &item9);

// The refusals of the unit choice.
inline const QString kTooManyChosen = QStringLiteral("完成单位的选择一次不得超过6个");
inline const QString kTooManyForAll = QStringLiteral("成果完成单位总计超过6个，不能进行全选");

// ---- the certificate data model ----------------------------------------------

enum class CertificateKind { Unit, Completer };

// The values of one certificate, by field name of its layout (vtitle,
// vitem_120, wcdw1 ... for the unit certificate; vitem_180, vcity, ...
// for the completer certificate; year, month and day in both).  hasRow is
// false when the certificate's row was not found: nothing is then shown,
// printed or written.
struct CertificateData {
    CertificateKind kind = CertificateKind::Unit;
    bool hasRow = false;
    std::vector<std::pair<QString, QString>> fields;

    // The field's value; a null QString for null or a name not held.
    QString value(const QString &name) const;
    bool has(const QString &name) const;
};

// The unit certificate: the achievement's row by its key, the six unit
// places, the issuing authority and the region word.
CertificateData unitCertificate(rt::Transaction &tr, const CertificateContext &ctx, const UnitSlots &places,
                                const QDate &today);
// The completer certificate of the completer at `index` of ctx.completers
// (nullopt: none chosen, and so no row).  The printed number of main
// completers is the number of completers of the achievement.
CertificateData completerCertificate(rt::Transaction &tr, const CertificateContext &ctx,
                                     std::optional<size_t> index, const QDate &today);

// The text printed for a null registration number: 16 blanks.
inline const QString kNoRegistrationNumber = QString(16, u' ');

// The values the document's bookmarks receive, in the order of filling:
// text without the blanks (U+0020 only) at its ends, a null as "".
std::vector<std::pair<QString, QString>> bookmarkValues(const CertificateData &data);
// The bookmark names of a certificate, in the order of filling.
QStringList bookmarkNames(CertificateKind kind);

// Removes U+0020 at both ends only (tabs and ideographic spaces stay).
QString trimBlankEnds(const QString &s);

} // namespace vemb
