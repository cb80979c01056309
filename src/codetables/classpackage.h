#pragma once
// The topic-source class package "dfjhxx.zip": one member "dfjhxx.TXT", a
// tab-separated table file of every row of dfjhzdxx (plan code, class code
// of up to four characters, class name).
//
// TopicClassExport is the logic of w_dfjhxxdc: the rows read when the
// window opened are written into the chosen folder and packed there; the
// confirmation follows only when the package is in place.
//
// TopicClassImport is the logic of w_dfjhxxdr: the chosen package
// ("dfjhxx.zip", or the older "dfjhxx.arj") is unpacked at once; "导入"
// reads the member whole, checks it (field counts, GBK, widths, empty and
// repeated codes) and then replaces dfjhzdxx and rebuilds the code rows of
// "item_41_1" in one transaction.  Success is told only after the commit.

#include "codetables/packagechoice.h"
#include "runtime/datastore.h"
#include "runtime/transaction.h"

#include <QString>

namespace vemb {

// The member's name as the export writes it, and the package's stem.
inline constexpr char kClassMember[] = "dfjhxx.TXT";
inline constexpr char kClassPackageStem[] = "dfjhxx";

class TopicClassExport {
public:
    // rows is the window's (hidden) list; it gets the layout
    // d_cdxx_dfjhxx_export.
    explicit TopicClassExport(rt::DataStore &rows, rt::Transaction &tr = sqlca);

    // The open step: every class as it is stored now.
    long retrieve();
    const rt::DataStore &rows() const { return m_rows; }

    enum class Outcome { NoDirectory, Failed, Exported };
    // "导出" with the text of the path field; pathField gets the folder
    // with its trailing "/".  The messages have been shown.
    Outcome exportTo(QString &pathField);
    // The package of the last export that went through.
    QString packagePath() const { return m_package; }

private:
    rt::DataStore &m_rows;
    rt::Transaction &m_tr;
    QString m_package;
};

class TopicClassImport {
public:
    // cb_1, with what the file dialog gave ("" and "" when cancelled).
    PackageChoice::Outcome choosePackage(const QString &pathName, const QString &fileName);
    const PackageChoice &package() const { return m_package; }
    QString path() const { return m_package.path(); }
    QString folder() const { return m_package.folder(); }
    QString successFlag() const { return m_package.successFlag(); }
    bool importEnabled() const { return m_importEnabled; }

    enum class ImportOutcome { NoFile, NotUnpacked, Cancelled, Empty, Refused, Failed, Imported };
    // cb_dr ("导入").
    ImportOutcome runImport(rt::Transaction &tr = sqlca);

private:
    PackageChoice m_package;
    bool m_importEnabled = false;
};

// Reads a class member whole and replaces dfjhzdxx with its rows and
// rebuilds the code rows, in one transaction.  Empty and refused members
// change nothing; message tells why.
enum class ClassLoad { Imported, Empty, Refused, Failed };
ClassLoad loadClassMember(rt::Transaction &tr, const QByteArray &bytes, const QString &member, QString *message,
                          long *rows = nullptr);

} // namespace vemb
