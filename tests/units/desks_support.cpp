/*
 * Carries out the writing jobs that the tests hand to a desk, each on the transaction it is given.
 * Rows are built in memory first, as data stores for units and registrations and as GBK text for
 * code tables and classes, and the vemb functions then write them. A failure comes back as a
 * reason whose prefix names the step, such as "retrieve: " or "store: ", so a test compares the
 * result with an empty string and its message shows where the action stopped.
 */
#include "desks_support.h"

#include "codetables/classpackage.h"
#include "codetables/systemimport.h"
#include "datawindows/definitions.h"
#include "dbadmin/initialise.h"
#include "formats/codec.h"
#include "runtime/datastore.h"
#include "units/registration.h"
#include "units/registrationpackage.h"

namespace desks {
namespace {

// Ends each line with CR LF, the last one too. A line that toGbk gives no value for becomes a lone
// "?", so the number of lines stays the same.
QByteArray member(const QStringList &lines) {
    QByteArray out;
    for (const QString &l : lines)
        out += rt::toGbk(l).value_or(QByteArray("?")) + "\r\n";
    return out;
}

// Name and address are built from the code: "101" gives 单位101 and 地址101, which lets a test work
// out the stored text.
void fillUnit(rt::DataStore &list, long row, const QString &code, long no) {
    list.SetItem(row, QStringLiteral("unit_code"), code);
    list.SetItem(row, QStringLiteral("unit_name"), QStringLiteral("单位") + code);
    list.SetItem(row, QStringLiteral("unit_addr"), QStringLiteral("地址") + code);
    list.SetItem(row, QStringLiteral("unit_zip"), QStringLiteral("200000"));
    list.SetItem(row, QStringLiteral("unit_checker"), QStringLiteral("李审核"));
    list.SetItem(row, QStringLiteral("unit_email"), QStringLiteral("sub@example.cn"));
    list.SetItem(row, QStringLiteral("unit_tel"), QStringLiteral("021-1234"));
    list.SetItem(row, QStringLiteral("unit_lrbz"), QStringLiteral("0"));
    list.SetItem(row, QStringLiteral("unit_no"), static_cast<qlonglong>(no));
}

} // namespace

void addUnits(rt::DataStore &list, const QStringList &codes) {
    // Read once, before the first insertion; the loop counts on from there.
    long no = vemb::nextUnitNo(list);
    for (const QString &code : codes)
        fillUnit(list, list.InsertRow(0), code, no++);
}

QString storeUnits(rt::Transaction &tr, const QStringList &codes) {
    rt::DataStore list(dw::definitionRef(u"d_userlist"));
    list.SetTransObject(tr);
    // The stored units have to be in the list before addUnits takes the next number from it.
    if (list.Retrieve() < 0)
        return QStringLiteral("retrieve: ") + list.lastError();
    addUnits(list, codes);
    const vemb::StoreOutcome o = vemb::storeSubordinateUnits(list, 1, tr);
    return o.ok ? QString() : QStringLiteral("store: ") + tr.SQLErrText;
}

QString importRegistration(rt::Transaction &tr, const QString &ownCode, const QStringList &codes) {
    rt::DataStore own(dw::definitionRef(u"d_userid"));
    rt::DataStore list(dw::definitionRef(u"d_userlist"));
    const long r = own.InsertRow(0);
    own.SetItem(r, QStringLiteral("unit_code"), ownCode);
    own.SetItem(r, QStringLiteral("unit_name"), QStringLiteral("某省科学技术厅"));
    own.SetItem(r, QStringLiteral("unit_level"), QStringLiteral("1"));
    long no = 1;
    for (const QString &code : codes)
        fillUnit(list, list.InsertRow(0), code, no++);
    QString why;
    return vemb::installRegistration(own, list, tr, &why) ? QString() : QStringLiteral("import: ") + why;
}

QString replaceZdxx(rt::Transaction &tr, const QString &field, const QString &namePrefix, int rows) {
    // With field "t" and prefix "甲", row 57 becomes t1, 8, 甲57, 8: 57 / 50 is 1 and 57 % 50 + 1 is
    // 8.
    QStringList lines;
    // Fifty items to a field: the item codes have two places.
    for (int i = 0; i < rows; ++i)
        lines << QStringLiteral("%1%2\t%3\t%4%5\t%3").arg(field).arg(i / 50).arg(i % 50 + 1).arg(namePrefix).arg(i);
    const vemb::CodeTablePackage *zdxx = vemb::codeTablePackage(5);
    const vemb::CodeTableLoad load = vemb::loadCodeTable(tr, *zdxx, member(lines), zdxx->member());
    return load.result == vemb::CodeTableLoad::Result::Replaced ? QString()
                                                                : QStringLiteral("code table: ") + load.message;
}

QString importClasses(rt::Transaction &tr, const QString &plan, int classes) {
    QStringList lines;
    for (int i = 1; i <= classes; ++i)
        lines << QStringLiteral("%1\t%1%2\t分类%2").arg(plan).arg(i);
    QString why;
    const vemb::ClassLoad r = vemb::loadClassMember(tr, member(lines), QStringLiteral("dfjhxx.txt"), &why);
    return r == vemb::ClassLoad::Imported ? QString() : QStringLiteral("classes: ") + why;
}

QString initialise(rt::Transaction &tr) {
    const vemb::InitialisationOutcome o = vemb::initialiseDatabase(tr);
    return o.ok ? QString() : QStringLiteral("initialise: ") + o.error;
}

} // namespace desks
