#pragma once
// The code-table update: the logic of w_syst_import.
//
// The six system tables arrive from the upper level as packages with fixed
// names.  The table is always the one of the entry chosen in the list (the
// fixed map below); nothing in the package or its file names a table.
//
//   table choice     chooseTable(index): the expected package; any package
//                    chosen before is forgotten
//   choose button    choosePackage(path, name): the name must be the
//                    expected one; the package is unpacked at once and its
//                    member kept in memory
//   "导入"           runImport(): after the question, the member is read and
//                    checked whole; only then are the table's rows replaced,
//                    deletion and inserts in one transaction
//
// An empty member leaves the table as it is and says so; a refused member
// names line and column; a failed replacement is rolled back.

#include "codetables/packagechoice.h"
#include "formats/tabtext.h"
#include "runtime/dwdef.h"
#include "runtime/transaction.h"

#include <QString>

#include <functional>
#include <vector>

namespace vemb {

struct CodeTablePackage {
    const char *entry;     // the list entry
    const char *layout;    // the import layout
    const char *package;   // the package's name
    const char *table;     // the table it replaces

    QString qentry() const { return QString::fromUtf8(entry); }
    QString qpackage() const { return QString::fromLatin1(package); }
    QString qtable() const { return QString::fromLatin1(table); }
    // The member: the package's name with ".txt" in place of ".zip".
    QString member() const;
    const rt::DataWindowDef &definition() const;
};

// The entries of the table list, in list order.
const std::vector<CodeTablePackage> &codeTablePackages();
// The entry at a 1-based position of the list; nullptr outside.
const CodeTablePackage *codeTablePackage(int index);

// The outcome of reading a code-table member, for the window and the
// benchmark alike.
struct CodeTableLoad {
    enum class Result { Replaced, Empty, Refused, Failed };
    Result result = Result::Failed;
    long rows = 0;
    QString message;   // the reason, for Refused and Failed
};

// Reads the member whole against the entry's layout and, when it holds
// rows, replaces the table's rows with them in one transaction.
CodeTableLoad loadCodeTable(rt::Transaction &tr, const CodeTablePackage &p, const QByteArray &member,
                            const QString &memberName);

class SystemTableUpdate {
public:
    // ddlb_1's selection (1-based).  False, changing nothing, outside the list.
    bool chooseTable(int index);
    const CodeTablePackage *chosen() const { return m_chosen; }
    // import_file: the expected package, in lower case.
    QString importFile() const { return m_chosen ? m_chosen->qpackage().toLower() : QString(); }
    bool chooseEnabled() const { return m_chosen != nullptr; }
    // cb_1's text.
    QString chooseButtonText() const;

    // cb_1, with what the file dialog gave ("" and "" when it was cancelled).
    PackageChoice::Outcome choosePackage(const QString &pathName, const QString &fileName);
    const PackageChoice &package() const { return m_package; }
    QString path() const { return m_package.path(); }
    QString folder() const { return m_package.folder(); }
    QString successFlag() const { return m_package.successFlag(); }
    bool importEnabled() const { return m_importEnabled; }

    enum class ImportOutcome { NoFile, NotUnpacked, Cancelled, Empty, Refused, Failed, Replaced };
    // cb_dr ("导入").
    ImportOutcome runImport(rt::Transaction &tr = sqlca);

    // Told true before a replacement starts and false after it (the
    // window's status text and pointer).
    std::function<void(bool busy)> onBusy;

private:
    const CodeTablePackage *m_chosen = nullptr;
    PackageChoice m_package;
    bool m_importEnabled = false;
};

} // namespace vemb
