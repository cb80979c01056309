#include "units/registration.h"

#include "datawindows/unitcode.h"
#include "app/appcontext.h"
#include "app/failuretext.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/writelock.h"
#include "units/fvalidation.h"

#include <QHash>
#include <QSqlRecord>

#include <cstdio>

namespace vemb {
namespace {

const QString kCode = QStringLiteral("unit_code");
const QString kLevel = QStringLiteral("unit_level");

void note(const QString &text) { rt::MessageBox(QStringLiteral("系统信息"), text); }

// "数据存盘失败!" with the database's reason, when there is one.
void saveFailed(const QString &reason) {
    if (reason.trimmed().isEmpty()) {
        note(QStringLiteral("数据存盘失败!"));
        return;
    }
    // The database's own text is for standard error; the clerk reads why.
    const QString shown = vemb::reasonInUserWords(reason);
    if (shown != reason.trimmed())
        std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("单位注册：") + reason));
    note(QStringLiteral("数据存盘失败!\n") + shown);
}

StoreOutcome refused(long row = 0, const QString &column = QString()) {
    StoreOutcome o;
    o.ok = false;
    o.row = row;
    o.column = column;
    return o;
}

// In a list sorted by code and unit_no, the later row of the first pair
// that carries one code (the one with the larger unit_no), or 0.
long firstDuplicate(const rt::DataStore &list) {
    const long n = list.RowCount();
    QString previous = n > 0 ? list.GetItemString(1, kCode) : QString();
    for (long i = 2; i <= n; ++i) {
        QString code = list.GetItemString(i, kCode);
        if (code == previous)
            return i;
        previous = std::move(code);
    }
    return 0;
}

// The first code the list would store that another desk has stored since
// the list was read: a row of the table that none of the list's stored rows
// (in any buffer) stands for.  "" when there is none; nullopt on a read
// error.  Runs inside the store's transaction, under its lock.
std::optional<QString> codeStoredElsewhere(const rt::DataStore &list, rt::Transaction &tr) {
    QHash<QString, int> foreign;
    if (!tr.select(QStringLiteral("select unit_code from userlist"), {}, [&](const QSqlRecord &r) {
            ++foreign[r.value(0).toString()];
            return true;
        }))
        return std::nullopt;
    const std::pair<rt::Buffer, long> buffers[] = {{rt::Buffer::Primary, list.RowCount()},
                                                   {rt::Buffer::Filter, list.FilteredCount()},
                                                   {rt::Buffer::Delete, list.DeletedCount()}};
    for (const auto &[buffer, count] : buffers) {
        for (long r = 1; r <= count; ++r) {
            const rt::RowStatus st = list.GetItemStatus(r, 0, buffer);
            if (st != rt::RowStatus::NotModified && st != rt::RowStatus::DataModified)
                continue;
            auto it = foreign.find(list.GetItemString(r, kCode, buffer, true));
            if (it != foreign.end() && --it.value() == 0)
                foreign.erase(it);
        }
    }
    for (const rt::Buffer buffer : {rt::Buffer::Primary, rt::Buffer::Filter}) {
        const long count = buffer == rt::Buffer::Primary ? list.RowCount() : list.FilteredCount();
        for (long r = 1; r <= count; ++r) {
            const QString code = list.GetItemString(r, kCode, buffer);
            if (foreign.contains(code))
                return code;
        }
    }
    return QString();
}

} // namespace

std::optional<StoredOwnUnit> readStoredOwnUnit(rt::Transaction &tr) {
    StoredOwnUnit s;
    const bool ok = tr.select(QStringLiteral("select unit_code, unit_level from userid"), {},
                              [&](const QSqlRecord &rec) {
                                  s.found = true;
                                  s.code = rec.value(0).toString();
                                  s.level = rec.value(1).toString();
                                  return false;   // the first row (readOwnUnit refuses several)
                              });
    if (!ok)
        return std::nullopt;
    return s;
}

std::optional<bool> achievementsCarry(const QString &code, rt::Transaction &tr) {
    auto v = tr.selectValue(QStringLiteral("select count(*) from vemb where item_dqdm = ?"), {code});
    if (!v)
        return std::nullopt;
    return v->toLongLong() > 0;
}

std::optional<long long> achievementCount(rt::Transaction &tr) {
    auto v = tr.selectValue(QStringLiteral("select count(*) from vemb"));
    if (!v)
        return std::nullopt;
    return v->toLongLong();
}

// ---- the own-unit page --------------------------------------------------------

StoreOutcome saveOwnUnit(rt::DataStore &form, rt::Transaction &tr) {
    rt::HourglassGuard hourglass;
    const long row = 1;
    if (form.RowCount() < row) {
        saveFailed(QStringLiteral("没有本单位信息。"));
        return refused();
    }

    // An achievement-completing unit's code is always ".".
    if (form.GetItemString(row, kLevel) == u"2")
        form.SetItem(row, kCode, QStringLiteral("."));

    const QString column = f_validation(form, QStringLiteral("d_userid"), row);
    if (!validationPassed(column))
        return refused(row, column);

    // The entered code and level; the checks below use these even after the
    // stored values have been put back into the form.
    const QString code = form.GetItemString(row, kCode);
    const QString level = form.GetItemString(row, kLevel);

    if (level == u"1") {
        if (code.contains(u'.') || code.contains(u' ')) {
            note(QStringLiteral("管理机构自身代码不要含空格和."));
            return refused(row, kCode);
        }
        // Rule 1 also at save: a code that was never typed (empty) or came
        // from elsewhere is held to it as well; the stored code stays valid.
        if (const dw::UnitCodeFault f = dw::unitCodeFault(code);
            f != dw::UnitCodeFault::None && !codeAsStored(form, row)) {
            note(dw::unitCodeMessage(f));
            return refused(row, kCode);
        }
    }

    bool clash = false;
    if (!tr.select(QStringLiteral("select unit_code from userlist"), {}, [&](const QSqlRecord &rec) {
            clash = rec.value(0).toString().trimmed() == code;
            return !clash;
        })) {
        saveFailed(tr.SQLErrText);
        return refused();
    }
    if (clash) {
        note(QStringLiteral("管理机构自身代码不能与下属单位代码一致!"));
        return refused(row, kCode);
    }

    const std::optional<StoredOwnUnit> stored = readStoredOwnUnit(tr);
    if (!stored) {
        saveFailed(tr.SQLErrText);
        return refused();
    }
    bool ok = true;
    auto putBack = [&] {
        form.SetItem(row, kLevel, stored->level);
        form.SetItem(row, kCode, stored->code);
        ok = false;
    };
    if (stored->found) {
        const std::optional<bool> inUse = achievementsCarry(stored->code, tr);
        if (!inUse) {
            saveFailed(tr.SQLErrText);
            return refused();
        }
        if (*inUse && (code != stored->code || level != stored->level)) {
            note(QStringLiteral("数据库中已有该单位数据，故其代码与属性均不能修改!"));
            putBack();
        }
    }
    const std::optional<long long> count = achievementCount(tr);
    if (!count) {
        saveFailed(tr.SQLErrText);
        return refused();
    }
    if (*count != 0 && stored->level == u"1" && level != stored->level) {
        note(QStringLiteral("数据库中已有数据，故其属性不能修改!"));
        putBack();
    }

    if (!rt::UpdateStoresLocked({QStringLiteral("userid")}, {&form})) {
        saveFailed(tr.SQLErrText);
        return refused();
    }
    gs_usertype = unitLevelFrom(form.GetItemString(row, kLevel)) == UnitLevel::ManagementAgency
                      ? UnitLevel::ManagementAgency
                      : UnitLevel::CompletingUnit;
    note(QStringLiteral("单位信息存储成功!"));
    StoreOutcome o;
    o.ok = ok;
    return o;
}

// ---- the subordinate-unit page -----------------------------------------------

long nextUnitNo(const rt::DataStore &list) {
    long top = 0;
    for (long r = 1; r <= list.RowCount(); ++r)
        if (auto n = list.GetItemNumber(r, QStringLiteral("unit_no")))
            top = std::max(top, static_cast<long>(*n));
    return top + 1;
}

StoreOutcome addSubordinateUnit(rt::DataStore &list, long currentRow) {
    const QString column = f_validation(list, QStringLiteral("d_userlist"), currentRow);
    if (!validationPassed(column))
        return refused(currentRow, column);
    const long no = nextUnitNo(list);
    const long row = list.InsertRow(0);
    if (row < 1)
        return refused();
    list.SetItem(row, QStringLiteral("unit_lrbz"), QStringLiteral("0"));
    list.SetItem(row, QStringLiteral("unit_no"), static_cast<qlonglong>(no));
    StoreOutcome o;
    o.ok = true;
    o.row = row;
    o.column = kCode;
    return o;
}

DeleteResult deleteSubordinateUnit(rt::DataStore &list, long row, rt::Transaction &tr) {
    if (row < 1 || row > list.RowCount())
        return DeleteResult::NoRow;
    // The edited code, and for a stored row the code it is stored under:
    // deleting the row deletes the stored unit.
    QStringList codes{list.GetItemString(row, kCode)};
    const rt::RowStatus status = list.GetItemStatus(row, 0);
    if (status == rt::RowStatus::NotModified || status == rt::RowStatus::DataModified) {
        const QString stored = list.GetItemString(row, kCode, rt::Buffer::Primary, true);
        if (stored != codes.front())
            codes << stored;
    }
    for (const QString &code : codes) {
        if (code.isEmpty())
            continue;
        const std::optional<bool> inUse = achievementsCarry(code, tr);
        if (!inUse) {
            note(QStringLiteral("不能查对该单位的成果数据，未删除：") + tr.SQLErrText);
            return DeleteResult::Failed;
        }
        if (*inUse) {
            note(QStringLiteral("数据库中已有该单位数据，故其单位信息不能删除!"));
            return DeleteResult::Protected;
        }
    }
    return list.DeleteRow(row) == 1 ? DeleteResult::Deleted : DeleteResult::Failed;
}

StoreOutcome storeSubordinateUnits(rt::DataStore &list, long currentRow, rt::Transaction &tr) {
    rt::HourglassGuard hourglass;

    // Every row is held to the rules, the current one first.
    const QString d_userlist = QStringLiteral("d_userlist");
    QString column = f_validation(list, d_userlist, currentRow);
    if (!validationPassed(column))
        return refused(currentRow, column);
    for (long r = 1; r <= list.RowCount(); ++r) {
        if (r == currentRow)
            continue;
        column = f_validation(list, d_userlist, r);
        if (!validationPassed(column))
            return refused(r, column);
    }

    list.SetSort({{kCode, true}, {QStringLiteral("unit_no"), true}});
    list.Sort();

    // A duplicate refuses the store; no row is removed, so no stored unit
    // can be lost by it.
    if (const long dup = firstDuplicate(list)) {
        note(QStringLiteral("代码不能重复!"));
        return refused(dup, kCode);
    }

    const std::optional<StoredOwnUnit> own = readStoredOwnUnit(tr);
    if (!own) {
        saveFailed(tr.SQLErrText);
        return refused();
    }
    if (own->found) {
        const QString ownCode = own->code;
        const long hit = list.Find([&](const rt::RowRef &r) { return r.GetItemString(kCode) == ownCode; }, 1,
                                   list.RowCount());
        if (hit > 0) {
            note(QStringLiteral("下属单位代码不能与管理机构自身代码一致!"));
            return refused(hit, kCode);
        }
    }

    // A stored row keeps the code it is stored under while achievement rows
    // carry that code; the stored code is the row's own original value.
    bool ok = true;
    bool restored = false;
    for (long r = 1; r <= list.RowCount(); ++r) {
        if (list.GetItemStatus(r, 0) != rt::RowStatus::DataModified)
            continue;
        const QString stored = list.GetItemString(r, kCode, rt::Buffer::Primary, true);
        if (stored == list.GetItemString(r, kCode))
            continue;
        const std::optional<bool> inUse = achievementsCarry(stored, tr);
        if (!inUse) {
            saveFailed(tr.SQLErrText);
            return refused();
        }
        if (*inUse) {
            note(QStringLiteral("数据库中已有单位代码为 ") + stored + QStringLiteral(" 的数据，故其代码不能修改!"));
            list.SetItem(r, kCode, stored);
            ok = false;
            restored = true;
        }
    }
    // A code put back may now be carried by a new row as well.
    if (restored) {
        list.Sort();
        if (const long dup = firstDuplicate(list)) {
            note(QStringLiteral("代码不能重复!"));
            return refused(dup, kCode);
        }
    }

    {
        // Another desk's store of the units waits until this one has
        // committed; a unit it stored before is not stored a second time.
        if (!list.transObject()) {
            saveFailed(QString());
            return refused();
        }
        rt::Transaction &writer = *list.transObject();
        rt::LockedScope scope(writer, {QStringLiteral("userlist")});
        const std::optional<QString> taken = scope.ok() ? codeStoredElsewhere(list, writer) : std::nullopt;
        if (!taken) {
            saveFailed(writer.SQLErrText);
            return refused();
        }
        if (!taken->isEmpty()) {
            scope.rollback();
            note(QStringLiteral("代码为 ") + *taken + QStringLiteral(" 的下属单位已在别处存储，请重新打开本页后再存储!"));
            const long hit = list.Find([&](const rt::RowRef &r) { return r.GetItemString(kCode) == *taken; }, 1,
                                       list.RowCount());
            return refused(hit > 0 ? hit : 0, kCode);
        }
        if (list.Update() != 1) {
            const QString text = list.lastError();
            scope.rollback();
            saveFailed(text);
            return refused();
        }
        if (!scope.commit()) {
            saveFailed(writer.SQLErrText);
            return refused();
        }
    }
    list.ResetUpdate();
    StoreOutcome o;
    o.ok = ok;
    return o;
}

} // namespace vemb
