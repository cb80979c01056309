/*
 * Edits the numbered classes of one plan in a DataStore and stores them so that each code follows
 * from the row's place in the list. choosePlan() fills the list, add() and remove() change it and
 * raise the unsaved flag, and save() renumbers the named rows and replaces the plan's rows in
 * dfjhzdxx. Before writing, save() asks codesInUse() whether a code that would change its class is
 * still carried in vemb, and refuses if so. It then rebuilds the ktly_gjjh rows under the same
 * scope, because those are copied from dfjhzdxx.
 */
#include "codetables/topicclasses.h"

#include "codetables/tablefile.h"
#include "datawindows/definitions.h"
#include "formats/codec.h"
#include "runtime/messagebox.h"
#include "runtime/writelock.h"

#include <QSet>
#include <QSqlRecord>

#include <algorithm>

namespace vemb {
namespace {

const QString kTitle = QStringLiteral("系统提示信息");
// Serves both as the code column of the edit layout and as the zddm value that marks these rows in
// ktly_gjjh.
const QString kFieldName = QStringLiteral("item_41_1");

const rt::DataWindowDef &editLayout() { return dw::definitionRef(u"d_cdxx_dfjhxx_edit"); }

// Codes in the order of their positions: shorter first, then by text.
void sortByPosition(QStringList &codes) {
    // Text order alone would put "0210" before "029"; comparing lengths first keeps position 9
    // ahead of position 10.
    std::sort(codes.begin(), codes.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
}

bool isBlank(const QString &s) { return s.trimmed().isEmpty(); }

} // namespace

QStringList classTableKinds() { return {QStringLiteral("dfjhzdxx"), QStringLiteral("ktly_gjjh")}; }

QString classCode(const QString &plan, long position) { return plan + QString::number(position); }

// The width left after the plan code, measured in GBK bytes, is filled with nines: "02" leaves 2
// places, so 0 becomes 9, then 99. A plan code of 4 bytes or more leaves no room and gives 0,
// which makes add() refuse every row.
long maxClassCount(const QString &plan) {
    const qsizetype room = kClassCodeWidth - rt::gbkLength(plan);
    long max = 0;
    for (qsizetype i = 0; i < room; ++i)
        max = max * 10 + 9;
    return max;
}

bool rebuildClassCodeRows(RowWriter &writer) {
    rt::TransactionScope scope(writer.transaction());
    if (!scope.ok())
        return false;
    // Only rows with this zddm go; ktly_gjjh rows under other zddm values stay.
    if (!writer.exec(QStringLiteral("delete from ktly_gjjh where zddm = ?"), {kFieldName}))
        return false;
    if (!writer.exec(
            QStringLiteral("insert into ktly_gjjh (zddm, xxdm, xxmc) select ?, item_41_1, xxmc from dfjhzdxx"),
            {kFieldName}))
        return false;
    return scope.commit();
}

// nullopt means the query failed, while an empty list means none of the codes is carried. Callers
// must keep the two apart. Empty input returns early, since it would otherwise build "in ()" with
// no placeholder.
std::optional<QStringList> codesInUse(rt::Transaction &tr, const QStringList &codes) {
    QStringList used;
    if (codes.isEmpty())
        return used;
    QStringList marks;
    QVariantList args;
    for (const QString &c : codes) {
        marks << QStringLiteral("?");
        args << c;
    }
    const QString sql = QStringLiteral("select distinct trim(item_41_1) from vemb where trim(item_41_1) in (%1)")
                            .arg(marks.join(QStringLiteral(", ")));
    if (!tr.select(sql, args, [&](const QSqlRecord &r) {
            used << r.value(0).toString();
            return true;
        }))
        return std::nullopt;
    sortByPosition(used);
    return used;
}

TopicClassEditor::TopicClassEditor(rt::DataStore &list, rt::Transaction &tr) : m_list(list), m_tr(tr) {
    m_list.SetDataObject(editLayout());
}

std::vector<LocalPlan> TopicClassEditor::open() {
    m_plan.clear();
    m_tag = 0;
    return readLocalPlans(m_tr);
}

bool TopicClassEditor::hasUnsavedChanges() const {
    return m_tag != 0 || m_list.ModifiedCount() > 0 || m_list.DeletedCount() > 0;
}

// A blank code only clears the plan and leaves the list's rows standing; add() and save() then
// stop at their plan check.
void TopicClassEditor::choosePlan(const QString &code) {
    m_plan = code.trimmed();
    if (m_plan.isEmpty())
        return;
    m_list.SetTransObject(m_tr);
    m_list.Retrieve(m_plan);
}

long TopicClassEditor::add() {
    if (m_plan.isEmpty()) {
        rt::MessageBox(kTitle, QStringLiteral("请选择地方计划"));
        return 0;
    }
    // The code given here is provisional, as save() numbers again. With 021, 022 and 023 listed
    // and the first removed, a new row also gets 023 until the save makes them 021 to 023.
    const long k = m_list.RowCount() + 1;
    if (k > maxClassCount(m_plan)) {
        rt::MessageBox(kTitle,
                       QStringLiteral("二级分类代码最长%1位，每个地方计划最多只能定义%2个二级分类！")
                           .arg(kClassCodeWidth)
                           .arg(maxClassCount(m_plan)),
                       rt::Icon::Exclamation);
        return 0;
    }
    m_tag = 1;
    const long row = m_list.InsertRow(0);
    if (row <= 0)
        return 0;
    m_list.SetItem(row, QStringLiteral("item_126"), m_plan);
    m_list.SetItem(row, kFieldName, classCode(m_plan, k));
    return row;
}

void TopicClassEditor::remove(long row) {
    m_tag = 1;
    if (row >= 1 && row <= m_list.RowCount())
        m_list.DeleteRow(row);
}

TopicClassEditor::SaveResult TopicClassEditor::save() {
    if (m_plan.isEmpty())
        return SaveResult::NoPlan;

    // The rows that stay, in list order, with the code each had when read.
    struct Kept {
        long row;
        QString stored;   // null for a row added since
        QString name;
        QString code;     // the code its position gives
    };
    std::vector<Kept> kept;
    const long n = m_list.RowCount();
    for (long i = 1; i <= n; ++i) {
        const QString name = m_list.GetItemString(i, QStringLiteral("xxmc"));
        if (name.isNull() || isBlank(name))
            continue;
        // Column 0 asks for the status of the whole row. A row added since the read has no stored
        // code, even though add() has already put one in its column.
        const rt::RowStatus st = m_list.GetItemStatus(i, 0);
        const bool stored = st == rt::RowStatus::NotModified || st == rt::RowStatus::DataModified;
        // The position counts kept rows, not list rows. If the second of three rows has no name,
        // the third gets 022.
        kept.push_back({i, stored ? m_list.GetItemString(i, kFieldName, rt::Buffer::Primary, true) : QString(), name,
                        classCode(m_plan, static_cast<long>(kept.size()) + 1)});
    }
    if (static_cast<long>(kept.size()) > maxClassCount(m_plan)) {
        rt::MessageBox(kTitle,
                       QStringLiteral("二级分类代码最长%1位，每个地方计划最多只能定义%2个二级分类，请删除多余的分类！")
                           .arg(kClassCodeWidth)
                           .arg(maxClassCount(m_plan)),
                       rt::Icon::Exclamation);
        return SaveResult::Refused;
    }

    auto failed = [&]() {
        rt::MessageBox(kTitle, QStringLiteral("数据存盘失败！\n") + m_tr.SQLErrText, rt::Icon::StopSign);
        return SaveResult::Failed;
    };

    RowWriter writer(m_tr);
    rt::LockedScope scope(m_tr, classTableKinds());
    if (!scope.ok())
        return failed();

    // The stored codes of this plan that would name another class, or none.
    QStringList storedCodes;
    // Read from the table rather than the list, so codes of rows already removed from the list are
    // checked too.
    if (!m_tr.select(QStringLiteral("select item_41_1 from dfjhzdxx where item_126 = ?"), {m_plan},
                     [&](const QSqlRecord &r) {
                         storedCodes << r.value(0).toString().trimmed();
                         return true;
                     }))
        return failed();
    // A code is kept only when the same row holds it before and after; a changed name alone does
    // not matter. In the example above 021 is kept, while 022 and 023 go to the check.
    QSet<QString> keeps;
    for (const Kept &k : kept)
        if (!k.stored.isNull() && k.stored.trimmed() == k.code)
            keeps.insert(k.code);
    QStringList moved;
    for (const QString &c : storedCodes)
        if (!keeps.contains(c))
            moved << c;
    std::optional<QStringList> used = codesInUse(m_tr, moved);
    if (!used)
        return failed();
    if (!used->isEmpty()) {
        // Nothing has been written yet; ending the transaction first means it is not held open
        // while the message waits for an answer.
        scope.rollback();
        rt::MessageBox(kTitle,
                       QStringLiteral("以下二级分类代码已被存储的成果使用：%1\n"
                                      "存储会使这些成果的二级分类改变或失去所指的分类，不能存储！")
                           .arg(used->join(QStringLiteral("、"))),
                       rt::Icon::Exclamation);
        return SaveResult::Refused;
    }

    // The plan's rows go and come back under their new codes, so no two
    // rows ever share a key on the way.
    if (!writer.exec(QStringLiteral("delete from dfjhzdxx where item_126 = ?"), {m_plan}))
        return failed();
    std::vector<QVariantList> rows;
    rows.reserve(kept.size());
    for (const Kept &k : kept)
        rows.push_back({m_plan, k.code, k.name});
    // The order matters: the rebuild selects from dfjhzdxx and so needs the new rows in place, and
    // the commit comes only after both succeed.
    if (!writer.insert(editLayout(), rows) || !rebuildClassCodeRows(writer) || !scope.commit())
        return failed();

    // The list shows what is stored now.
    for (long i = n; i >= 1; --i) {
        // The row numbers in kept date from before any discard; going from the last row down keeps
        // them valid for the rows still to be visited.
        const bool keep = std::any_of(kept.begin(), kept.end(), [i](const Kept &k) { return k.row == i; });
        if (!keep)
            m_list.RowsDiscard(i, i, rt::Buffer::Primary);
    }
    for (long i = 1; i <= static_cast<long>(kept.size()); ++i) {
        m_list.SetItem(i, QStringLiteral("item_126"), m_plan);
        m_list.SetItem(i, kFieldName, kept[static_cast<size_t>(i) - 1].code);
    }
    // Must follow the SetItem calls, whose changes would otherwise count as unsaved in
    // hasUnsavedChanges().
    m_list.ResetUpdate();
    m_tag = 0;
    return SaveResult::Saved;
}

bool TopicClassEditor::askToSave() {
    if (!hasUnsavedChanges())
        return true;
    if (rt::MessageBox(QStringLiteral("系统信息"), QStringLiteral("数据窗中有尚未存盘的信息，是否存盘？"),
                       rt::Icon::Question, rt::Buttons::YesNo, 2) != 1)
        return true;
    const SaveResult r = save();
    // NoPlan counts as success because there was nothing to write; Refused and Failed hold the
    // caller back.
    return r == SaveResult::Saved || r == SaveResult::NoPlan;
}

} // namespace vemb
