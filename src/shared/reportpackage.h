#pragma once
// The report package: how achievement records travel between installations.
//
// One zip archive holds seven tab-separated table files (GBK, no heading
// line, CR LF after every line, the text form of formats/tabtext.h), one
// per table, always all seven, an empty one as a zero-byte file:
//
//   #  member              source table  fixed name     coded name (code C)
//   1  main member         vemb          vemb.TXT       vemb + C + .TXT
//   2  completing units    cgwcdw        cgwcdw.TXT     cgdw + C + .TXT
//   3  completers          cgwcr         cgwcr.TXT      cgwcr + C + .TXT
//   4  appraisal committee jdwyhmd       jdwyhmd.TXT    jdmd + C + .TXT
//   5  patents             zlqk          zlqk.TXT       zlqk + C + .TXT
//   6  institutions        unit          unit.TXT       unit + C + .TXT
//   7  experts             unitexpert    expert.TXT     exp + C + .TXT
//      archive                           cgsbqy.zip     cgsb + C + .zip
//
// A management agency (own unit level "1") writes the coded names with its
// trimmed unit code; every other installation, a null level and an empty
// own-unit table included, writes the fixed names.  Readers find members by
// name regardless of letter case.
//
// Columns: the main and child members carry every column of their table in
// table order (the main member 141); the institution member 26 columns of
// `unit` and the expert member 7 columns of `unitexpert`, in the order
// listed below.  Values are written whole, as stored, also where the older
// export layouts declared a narrower width (cgwcr.item_180, zlqk.patent_no);
// the layouts here carry the table's widths, which are the import's.
//
// Rows: the main member one stored record per chosen achievement, in the
// order chosen, with item_sjdr and item_sjdc "0"; the child members every
// row of each chosen achievement, achievement by achievement in the same
// order, by sequence number; the institution member every `unit` whose name
// item_9 is the first completing unit item_9 of a main row (a null name
// matches nothing); the expert member every `unitexpert` whose unitcode is
// that of such an institution.
//
// This file is the definition both sides use: the writer below, and the
// import, which unpacks reportExpectedMembers() and reads each member with
// rt::readTabText(bytes, reportLayout(m), name).

#include "formats/archive.h"
#include "formats/tabtext.h"
#include "runtime/transaction.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

namespace vemb {

enum class ReportMember { Main, CompletingUnits, Completers, Committee, Patents, Institutions, Experts };
inline constexpr int kReportMemberCount = 7;

struct ReportMemberDef {
    ReportMember member;
    const char *table;            // source table of the schema registry
    const char *fixedStem;        // stem in the fixed-name package
    const char *codedStem;        // stem in front of the code in the coded package
    const char *layoutName;       // the export layout it was written from
    const char *sequenceColumn;   // child members: order within one achievement; else nullptr
    bool required;                // a reader refuses a package without this member
    bool requiresRows;            // a reader refuses the package when the member holds no line
    const char *title;            // what messages call it
};

// The seven members in package order (the order the archive lists them).
const std::vector<ReportMemberDef> &reportMembers();
const ReportMemberDef &reportMember(ReportMember m);
// The columns of a member in order, with types and widths (GBK bytes).
const rt::TabLayout &reportLayout(ReportMember m);
QStringList reportColumns(ReportMember m);

inline constexpr const char *kReportMemberExtension = ".TXT";
inline constexpr const char *kFixedArchiveStem = "cgsbqy";
inline constexpr const char *kCodedArchivePrefix = "cgsb";

// The names of one package.
struct ReportPackageNames {
    bool coded = false;
    QString code;          // the trimmed unit code of a coded package
    QString archiveStem;   // "cgsbqy" or "cgsb" + code
    QStringList members;   // the seven member names in package order
    QString archiveName() const { return archiveStem + QStringLiteral(".zip"); }
    QString member(ReportMember m) const { return members.value(static_cast<int>(m)); }
};

// A level that is not null and equals "1": a management agency.  Anything
// else (level "2", a null level, no own unit) is treated as an
// achievement-completing unit.
bool isManagementAgency(const QString &unitLevel);

// The names by the own unit's level and code.  A null QString stands for a
// null value.
ReportPackageNames reportPackageNames(const QString &unitLevel, const QString &unitCode);

// Whether a management agency's code makes a package its receivers accept:
// exactly three bytes once trimmed, none of them '.', a blank, '/' or '\'.
bool isPackageUnitCode(const QString &unitCode);

// The own unit's row of `userid`.
struct OwnUnit {
    bool registered = false;   // the table holds a row
    QString level;             // null when null or no row
    QString code;              // null when null or no row
    QString name;              // null when null or no row
    bool agency() const { return isManagementAgency(level); }
};
// Reads it: the one reading of the own unit for every action that names
// files or stores by it.  nullopt with the whole message in why when the
// read fails ("不能读取本单位的注册信息：…") or the table holds several rows
// (the own unit is registered once; which row counts cannot be guessed).
std::optional<OwnUnit> readOwnUnit(rt::Transaction &tr, QString *why = nullptr);

// The kind and names a reader takes from the archive's file name:
// "cgsbqy.zip" (any case) gives the fixed names; "cgsb" + three-byte code +
// ".zip" or ".arj" (eleven bytes, any case) the coded ones.  nullopt for
// any other name.
std::optional<ReportPackageNames> reportPackageNamesOf(const QString &archiveFileName);

// The members a reader unpacks: all seven, the optional ones (patents,
// institutions, experts; older packages have five members) marked so.
std::vector<rt::ExpectedMember> reportExpectedMembers(const ReportPackageNames &names);

// ---- writing -----------------------------------------------------------

// One row on its way into a member: the values as text in layout order, a
// null QString for null.  Numbers are plain decimals, dates "YYYY-MM-DD".
using ReportRow = std::vector<QString>;

// Writes one member as a file, row by row, holding no more than about a
// megabyte of it at a time.  The file is complete only after finish().
class ReportMemberWriter {
public:
    ReportMemberWriter(ReportMember member, const QString &memberName);
    ~ReportMemberWriter();
    ReportMemberWriter(const ReportMemberWriter &) = delete;
    ReportMemberWriter &operator=(const ReportMemberWriter &) = delete;

    // Creates (or empties) the file.  False with error() set.
    bool open(const QString &path);
    // Appends one row.  False (nothing of the row written) when a character
    // is outside GBK or the file cannot be written; error() says which row
    // and column.
    bool addRow(const ReportRow &row);
    // Writes what is left and closes the file.
    bool finish();

    ReportMember member() const { return m_member; }
    const QString &memberName() const { return m_name; }
    long rows() const { return m_rows; }
    qint64 bytes() const { return m_bytes; }
    // For a refused value: member, row (line), column and reason.
    const rt::TabTextError &tabError() const { return m_tabError; }
    // The whole text for the user.
    const QString &error() const { return m_error; }

private:
    bool flush();

    ReportMember m_member;
    QString m_name;
    const rt::TabLayout &m_layout;
    int m_fd = -1;
    QString m_path;
    QByteArray m_buf;
    long m_rows = 0;
    qint64 m_bytes = 0;
    rt::TabTextError m_tabError;
    QString m_error;
};

// The text a database value is written as in a column of the layout.
QString reportValueText(const QVariant &value, const rt::TabColumn &col);

// Runs a SELECT whose result columns are the member's layout, in order, and
// hands every row to onRow, which may change it (the main member's flags)
// and returns false to refuse it (its why is then the failure).  Reads the
// driver's own SQLite connection when there is one (no QVariant per
// value), the Qt driver otherwise.  False with why set on a database error.
using ReportRowHook = std::function<bool(ReportRow &row, QString *why)>;
bool selectReportRows(rt::Transaction &tr, const QString &sql, const QVariantList &args, const rt::TabLayout &layout,
                      const ReportRowHook &onRow, QString *why);

// The message for a value the writer refused, naming the record: the
// achievement key for the main and child members, the institution's code
// for the institution and expert members.
QString refusedValueMessage(const ReportMemberWriter &writer, const ReportRow &row);

} // namespace vemb
