/*
 * Carries out three maintenance commands: rebuilding the unit table from the achievements,
 * deleting a log file, and removing achievements without an item_3 together with their child rows.
 * The two that change tables work under a LockedScope and commit once at the end, so a failure on
 * the way rolls everything back. The rebuild collects and checks all its new rows in memory before
 * its first delete. Each command reports failures to the user itself and returns an outcome; on
 * failure the rollback comes before the message box, so no lock is held while the user reads.
 */
#include "app/maintenance.h"

#include "datawindows/definitions.h"
#include "runtime/datastore.h"

#include "app/codelookup.h"
#include "datawindows/schema.h"
#include "app/appcontext.h"
#include "formats/codec.h"
#include "runtime/fileops.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/writelock.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlRecord>

namespace vemb {
namespace {

const QString kTitle = QStringLiteral("系统提示信息");

void tellFailure(const QString &text) { rt::MessageBox(kTitle, text, rt::Icon::StopSign); }

// The unit columns the rebuild copies from a matching achievement, in the
// order they are read.
const char *const kCopied[] = {"item_37", "item_38", "item_39", "item_40", "item_61", "item_64",
                               "item_420", "item_62", "item_60", "item_41_3", "item_163"};
// The insert in buildUnitTable takes these values by position. A change to the list's order or
// length must be matched in that statement's columns and arguments.
constexpr int kCopiedCount = sizeof(kCopied) / sizeof(kCopied[0]);
// rebuiltUnitCode pads to four digits but does not cut, so number 10000 would make a code of 11
// characters where the others, with a three-digit prefix, have 10.
constexpr int kMaxUnits = 9999;   // the serial has four digits

struct UnitRow {
    QString code;
    QString name;
    QVariantList attributes;   // kCopied order
};

// Attributes of the first achievement (by key) for every trimmed name.
bool readAttributes(rt::Transaction &tr, QHash<QString, QVariantList> *out) {
    // item_9 comes first, so value 0 is the name and the copied columns start at value 1.
    QString cols = QStringLiteral("item_9");
    for (const char *c : kCopied)
        cols += QStringLiteral(", ") + QString::fromLatin1(c);
    return tr.select(QStringLiteral("select %1 from vemb order by item_4, item_dqdm").arg(cols), {},
                     [&](const QSqlRecord &r) {
                         QVariant name = r.value(0);
                         if (name.isNull())
                             return true;
                         const QString key = trimBlanks(name.toString());
                         // Later achievements of the same unit are ignored. With the query ordered
                         // by item_4 and item_dqdm, the kept attributes are those of the lowest
                         // key.
                         if (out->contains(key))
                             return true;
                         QVariantList attrs;
                         for (int i = 1; i <= kCopiedCount; ++i)
                             attrs.append(r.value(i).isNull() ? QVariant() : r.value(i));
                         out->insert(key, attrs);
                         return true;
                     });
}

// The first value of the row that does not fit its unit column, as a text
// for the user; empty when every value fits.
QString widthProblem(const UnitRow &row) {
    const dw::TableDef &unit = dw::tableRef(u"unit");
    auto check = [&](const char *column, const QVariant &v) -> QString {
        const dw::ColumnDef *c = unit.column(QString::fromLatin1(column));
        // A null value, a column missing from the registry and a column of another type have no
        // width to exceed and count as fitting.
        if (!c || c->type != dw::ColType::Char || v.isNull())
            return QString();
        if (rt::gbkLength(v.toString()) <= c->width)
            return QString();
        return QStringLiteral("单位“%1”的“%2”超过%3个字节，单位库没有改动。请先在成果中改正。")
            .arg(row.name, c->qlabel())
            .arg(c->width);
    };
    QString p = check("unitcode", row.code);
    if (p.isEmpty())
        p = check("item_9", row.name);
    // The loop ends at the first problem, so the user is told of one value at a time.
    for (int i = 0; i < kCopiedCount && p.isEmpty(); ++i)
        p = check(kCopied[i], row.attributes.value(i));
    return p;
}

} // namespace

std::optional<std::vector<std::optional<QString>>> retrieveUnitNames(rt::Transaction &tr) {
    rt::DataStore ds(dw::definitionRef(u"d_unit_unique"));
    ds.SetTransObject(tr);
    // A failed read gives nullopt, distinct from an empty list: the rebuild stops on the first but
    // goes on with the second, which produces an empty unit table.
    if (ds.Retrieve() < 0)
        return std::nullopt;
    // A fixed order makes the codes the rebuild issues repeatable.
    ds.SetSort({{QStringLiteral("item_9"), true}});
    ds.Sort();
    std::vector<std::optional<QString>> names;
    names.reserve(static_cast<size_t>(ds.RowCount()));
    for (long r = 1; r <= ds.RowCount(); ++r) {
        // A null item comes back as a null QString, which differs from an empty one; an empty name
        // is kept as a name.
        QString v = ds.GetItemString(r, 1);
        names.push_back(v.isNull() ? std::nullopt : std::optional<QString>(v));
    }
    return names;
}

QString unitCodePrefix(const std::optional<QString> &ownCode) {
    if (!ownCode)
        return QStringLiteral("000");
    const QString code = trimBlanks(*ownCode);
    if (code == QStringLiteral("."))
        return QStringLiteral("999");
    // Only a code made wholly of the digits 0 to 9 is used as a number; an empty or mixed one
    // counts as 0. Thus " 12 " gives "012" and "A12" gives "000". Three is a minimum width: "1234"
    // stays "1234".
    bool digits = !code.isEmpty();
    for (QChar c : code)
        digits = digits && c >= u'0' && c <= u'9';
    const int n = digits ? code.toInt() : 0;
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

QString rebuiltUnitCode(const QString &prefix, int position) {
    // With prefix "012", position 7 gives "0120007000". Positions count from 1.
    return prefix + QStringLiteral("%1").arg(position, 4, 10, QLatin1Char('0')) + QStringLiteral("000");
}

RebuildOutcome buildUnitTable(rt::Transaction &tr, const WaitNotice &wait) {
    // The names are read before anything is asked; without them nothing may
    // be deleted.
    auto retrieved = retrieveUnitNames(tr);
    // This failure comes before any lock or wait notice exists, so there is nothing to roll back
    // or close.
    if (!retrieved) {
        tellFailure(QStringLiteral("读取成果中的单位名称失败，单位库没有改动。\n%1").arg(tr.SQLErrText));
        return RebuildOutcome::Failed;
    }
    // An achievement without a first completing unit names no institution.
    QStringList names;
    for (const auto &n : *retrieved)
        if (n)
            names.append(*n);
    if (names.size() > kMaxUnits) {
        tellFailure(QStringLiteral("成果中的单位超过%1个，无法生成单位库，单位库没有改动。").arg(kMaxUnits));
        return RebuildOutcome::Failed;
    }

    // Button 2 is Cancel. Both questions are asked before the lock is taken, so other stations are
    // not held up while the user decides.
    if (rt::MessageBox(kTitle, QStringLiteral("将从成果库中重新生成单位库，继续吗？"), rt::Icon::Question,
                       rt::Buttons::OKCancel, 2) == 2)
        return RebuildOutcome::Cancelled;
    if (rt::MessageBox(kTitle,
                       QStringLiteral("生成单位库的同时，将删除所有学科带头人信息和所有成果归属信息，继续吗？"),
                       rt::Icon::Question, rt::Buttons::OKCancel, 2) == 2)
        return RebuildOutcome::Cancelled;

    // Shows the wait notice and makes sure it is closed once on every way out. Clearing shown lets
    // refuse close it early, before its message box, without the destructor closing it again.
    // Being declared before scope, the guard is destroyed after it, so on success the notice stays
    // until the lock scope has ended.
    struct WaitGuard {
        const WaitNotice &w;
        bool shown = false;
        explicit WaitGuard(const WaitNotice &n) : w(n) {
            if (w.open) {
                w.open();
                shown = true;
            }
        }
        void close() {
            if (shown && w.close)
                w.close();
            shown = false;
        }
        ~WaitGuard() { close(); }
    } waitGuard(wait);
    rt::HourglassGuard hourglass;

    // The unit tables are replaced whole and every achievement's unit
    // cleared: no other desk writes them meanwhile.
    rt::LockedScope scope(tr, {QStringLiteral("unit"), QStringLiteral("unitexpert"), QStringLiteral("vemb")});
    // Rolls back, then takes the notice and the hourglass away before telling.
    auto refuse = [&](const QString &text) {
        scope.rollback();
        waitGuard.close();
        hourglass.release();
        tellFailure(text);
        return RebuildOutcome::Failed;
    };
    auto fail = [&](const QString &what) {
        // Copied before refuse runs, because the rollback there may replace the error text of the
        // statement that failed.
        const QString text = tr.SQLErrText;
        return refuse(QStringLiteral("%1，单位库没有改动。\n%2").arg(what, text));
    };
    if (!scope.ok())
        return fail(QStringLiteral("生成单位库失败"));

    std::optional<QString> ownCode;
    QVariantList own;
    // No row is acceptable and leaves ownCode null. Several rows are an error, as it would be
    // unclear which code the prefix should come from.
    switch (tr.selectRow(QStringLiteral("select unit_code from userid"), {}, &own)) {
    case rt::Transaction::Found::One:
        if (!own.value(0).isNull())
            ownCode = own.value(0).toString();
        break;
    case rt::Transaction::Found::None:
        break;   // no own unit: the prefix is "000"
    case rt::Transaction::Found::Many:
    case rt::Transaction::Found::Error:
        return fail(QStringLiteral("读取本单位代码失败"));
    }
    const QString prefix = unitCodePrefix(ownCode);

    QHash<QString, QVariantList> attributes;
    if (!readAttributes(tr, &attributes))
        return fail(QStringLiteral("读取成果中的单位信息失败"));

    std::vector<UnitRow> rows;
    rows.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        // The serial is the place in the sorted name list, so the same names and the same own code
        // give the same unit codes on each rebuild.
        UnitRow r{rebuiltUnitCode(prefix, i + 1), names[i], {}};
        // A name that keeps blanks at its ends matches no trimmed name.
        auto it = attributes.constFind(names[i]);
        // A unit without a match gets eleven empty strings, which keeps the indexes a[0] to a[10]
        // of the insert valid for every row.
        if (it != attributes.constEnd())
            r.attributes = it.value();
        else
            for (int k = 0; k < kCopiedCount; ++k)
                r.attributes.append(QStringLiteral(""));
        // Checked while the old tables are still untouched, so one value that is too wide refuses
        // the whole rebuild before anything is deleted.
        const QString problem = widthProblem(r);
        if (!problem.isEmpty())
            return refuse(problem);
        rows.push_back(std::move(r));
    }

    // The operands run from left to right and the first failure skips the rest. outcomebelong is
    // emptied along with the units because the codes are issued anew.
    if (!tr.exec(QStringLiteral("delete from unit")) || !tr.exec(QStringLiteral("delete from unitexpert")) ||
        !tr.exec(QStringLiteral("update vemb set outcomebelong = ?"), {QStringLiteral("")}))
        return fail(QStringLiteral("生成单位库失败"));

    const QString insert = QStringLiteral(
        "insert into unit (unitcode, item_37, item_38, item_39, item_40, item_61, item_64, item_9, item_420, "
        "unitlevel, endlevel, item_62, item_60, item_41_3, item_163) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The argument order follows the statement, not kCopied: the name goes between a[5] and a[6],
    // and the constants for unitlevel and endlevel between a[6] and a[7].
    for (const UnitRow &r : rows) {
        const QVariantList &a = r.attributes;
        // a: item_37 item_38 item_39 item_40 item_61 item_64 item_420 item_62 item_60 item_41_3 item_163
        QVariantList args{r.code, a[0], a[1], a[2], a[3], a[4], a[5], r.name, a[6],
                          QStringLiteral("1"), 1, a[7], a[8], a[9], a[10]};
        if (!tr.exec(insert, args))
            return fail(QStringLiteral("生成单位库失败"));
    }
    if (!scope.commit())
        return fail(QStringLiteral("生成单位库失败"));
    return RebuildOutcome::Rebuilt;
}

QString legacyLogFile() { return vemb::appFile(QStringLiteral("vemb8.log")); }

namespace {
// The database file of the connection and the files SQLite keeps beside it.
bool isLiveDatabaseFile(const QString &path, const rt::Transaction &tr) {
    const QString db = tr.databaseFile();
    if (db.isEmpty())
        return false;
    // Canonical paths resolve links and relative parts, so two spellings of one file compare
    // equal. A file that does not exist has an empty canonical path, which is why an empty live
    // path is never taken as a match.
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString live = QFileInfo(db + QLatin1String(suffix)).canonicalFilePath();
        if (!live.isEmpty() && live == target)
            return true;
    }
    return false;
}
} // namespace

CleanLogOutcome cleanDatabaseLog(rt::Transaction &tr) {
    const QString log = legacyLogFile();
    CleanLogOutcome outcome = CleanLogOutcome::NothingToClean;
    QString deleteError;
    // A log path that turns out to be the database or one of its side files is left alone, and the
    // command then ends as NothingToClean.
    if (rt::fileExists(log) && !isLiveDatabaseFile(log, tr)) {
        tr.Disconnect();
        rt::makeWritable(log);
        // The result is kept instead of returned at once: the connection was closed above and has
        // to be opened again whether or not the file could be deleted.
        const bool deleted = rt::fileDelete(log, &deleteError);
        tr.AutoCommit = true;
        if (tr.Connect() != 0) {
            tellFailure(QStringLiteral("数据库日志清理后重新连接数据库失败，请退出系统后重新启动。\n%1")
                            .arg(tr.SQLErrText));
            return CleanLogOutcome::ReconnectFailed;
        }
        outcome = deleted ? CleanLogOutcome::Cleaned : CleanLogOutcome::DeleteFailed;
    }
    // Reported only now, with the connection restored. NothingToClean goes past this and shows the
    // same closing message as Cleaned.
    if (outcome == CleanLogOutcome::DeleteFailed) {
        tellFailure(QStringLiteral("数据库日志清理失败：%1\n%2").arg(log, deleteError));
        return outcome;
    }
    rt::MessageBox(kTitle, QStringLiteral("数据库日志清理完毕。"));
    return outcome;
}

DeleteEmptyOutcome deleteEmptyRecords(rt::Transaction &tr) {
    rt::HourglassGuard hourglass;
    rt::LockedScope scope(tr, {QStringLiteral("vemb"), QStringLiteral("cgwcr"), QStringLiteral("cgwcdw"),
                               QStringLiteral("jdwyhmd"), QStringLiteral("zlqk")});
    auto fail = [&] {
        // Saved before the rollback, which may overwrite it. The hourglass is released before the
        // box so that the user answers with a normal pointer.
        const QString text = tr.SQLErrText;
        scope.rollback();
        hourglass.release();
        tellFailure(QStringLiteral("删除空记录失败，没有删除任何记录。\n%1").arg(text));
        return DeleteEmptyOutcome::Failed;
    };
    if (!scope.ok())
        return fail();
    // The children first, while their empty achievements are still there.
    static const char *const children[] = {"cgwcr", "cgwcdw", "jdwyhmd", "zlqk"};
    for (const char *child : children) {
        // arg puts the child's name in all three places of %1. A child row is matched on both
        // item_4 and item_dqdm, so rows of another achievement that shares only one of them stay.
        const QString sql = QStringLiteral(
                                "delete from %1 where exists (select 1 from vemb where vemb.item_4 = %1.item_4 "
                                "and vemb.item_dqdm = %1.item_dqdm and (vemb.item_3 is null or vemb.item_3 = ''))")
                                .arg(QString::fromLatin1(child));
        if (!tr.exec(sql))
            return fail();
    }
    // The condition on item_3 must stay the same as in the child deletes; if it covered more
    // achievements, their child rows would be left without a parent.
    if (!tr.exec(QStringLiteral("delete from vemb where item_3 is null or item_3 = ''")))
        return fail();
    if (!scope.commit())
        return fail();
    hourglass.release();
    rt::MessageBox(kTitle, QStringLiteral("删除完毕！！！"));
    return DeleteEmptyOutcome::Deleted;
}

} // namespace vemb
