#pragma once
// The two exports of the query-result export window (按查询条件导出数据):
// the achievements ticked in the data-query window, as a report package
// or, for a management agency, as database-form files.  Both read the
// records again by their keys, in the order the query list shows them,
// and store nothing in the database but the staging table vembdbf.
//
// Report package (生成上报文件): the package of shared/reportpackage.h,
// named by the own unit's level and code, built beside the target, checked
// and renamed over an older package only when it is complete.
//
// Database-form files (生成数据库文件), by level and code as the package:
//   vemb<C>.TXT   the records as the package's main member
//   cgdw<C>.DBF, cgwcr<C>.DBF, jdmd<C>.DBF, zlqk<C>.DBF
//                 the child rows as dBASE III tables
//   vemb<C>.dbf + vemb<C>.dbt
//                 the records as a dBASE III table with memo file, from the
//                 rows staged in vembdbf
// (fixed names vemb, cgwcdw, cgwcr, jdwyhmd, zlqk for other units).  Every
// file is written in a private temporary folder and then put into the
// target under its name, replacing an older file whole.  Text values wider
// than their dBASE field are cut on a character boundary and listed.

#include "formats/dbasewriter.h"
#include "queryexport/queryselection.h"
#include "runtime/messagebox.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vemb {

struct QueryExportOptions {
    PackageProgress progress;   // status line texts
    // Fault injection for tests: called before the staging table is
    // filled; a non-empty answer fails the staging with that text.
    std::function<QString()> failStaging;
};

struct QueryExportOutcome {
    enum class Kind {
        Refused,   // a check refused the export; nothing was written
        Failed,    // it failed; message says what (and what is left)
        Done,
    };
    Kind kind = Kind::Refused;
    bool focusPath = false;      // the refusal concerns the path field
    QString message;             // for Refused and Failed
    QString title = QStringLiteral("系统提示信息");
    rt::Icon icon = rt::Icon::Information;
    QString directory;           // the target directory, ending in "/"
    QStringList files;           // the files written into it, in order
    std::vector<AchievementKey> missing;   // chosen keys whose record was gone
    QStringList cuts;            // values cut to their dBASE field: key and column
};

// The checks both exports make first, in this order: a path, a path that
// can be listed, a ticked row among those shown.
std::optional<QueryExportOutcome> checkQueryExport(const QString &path, const QuerySelection &selection);

QueryExportOutcome writeQueryPackage(rt::Transaction &tr, const QString &path, const QuerySelection &selection,
                                     const QueryExportOptions &options = {});

QueryExportOutcome writeDbaseFiles(rt::Transaction &tr, const QString &path, const QuerySelection &selection,
                                   const QueryExportOptions &options = {});

// The file names of the database-form export, by level and code: the main
// text, the four child tables (package order), the table and its memo.
struct DbaseExportNames {
    QString mainText;
    QStringList childTables;
    QString table;
    QString memo;
};
DbaseExportNames dbaseExportNames(const ReportPackageNames &names);

// The dBASE fields of a member's layout (child tables) and of the record
// table (141 fields, two of them narrowed to 50 bytes, names cut to 10).
std::vector<rt::DbaseField> dbaseChildFields(ReportMember member);
const std::vector<rt::DbaseField> &dbaseRecordFields();

// The text shown when the database-form export is done.
QString dbaseDoneMessage(const QueryExportOutcome &outcome);

} // namespace vemb
