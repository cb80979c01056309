/*
 * Runs the import's save from lock to commit and builds the texts shown afterwards. saveImport
 * hands over to Save::run(), which copies the edit area's stores into m_work, takes the write
 * locks and calls the steps in a fixed order. Later steps read what earlier ones leave in members:
 * the own code from prepare, the package-code rows from the institution merge, the counters from
 * the numbering. Steps report trouble by throwing Failure, which run() turns into a rollback and a
 * message. Achievements and counters are written last, once the stores hold their final keys.
 */
#include "import/importsave.h"
#include "import/importsave_p.h"

#include "app/appcontext.h"
#include "app/codelookup.h"
#include "app/failuretext.h"
#include "app/startup.h"
#include "datawindows/definitions.h"
#include "datawindows/schema.h"
#include "runtime/datastore.h"
#include "runtime/profile.h"
#include "runtime/writelock.h"
#include "shared/packagebuilder.h"
#include "shared/reportpackage.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace vemb {

// A table that a step newly writes has to be added here, or it is written outside the locks that
// keep two saves from issuing the same number. Working tables such as cgsanf and unit_ready are
// listed as well, because each save empties and refills them.
QStringList importSaveLockKinds() {
    return {QStringLiteral("vemb"),       QStringLiteral("cgwcdw"),        QStringLiteral("cgwcr"),
            QStringLiteral("jdwyhmd"),    QStringLiteral("zlqk"),          QStringLiteral("unit"),
            QStringLiteral("unitexpert"), QStringLiteral("unit_ready"),    QStringLiteral("unitcode2max"),
            QStringLiteral("unitexpertmax"), QStringLiteral("cgsanf"), QStringLiteral("dcqkk"),
            QStringLiteral("vemb_dmtj")};
}

namespace savedetail {
namespace {

const QString kItem4 = QStringLiteral("item_4");
const QString kDqdm = QStringLiteral("item_dqdm");

// A copy of an edit-area store that the save works on.
std::unique_ptr<rt::DataStore> copyOf(rt::DataStore &from, rt::Transaction &tr) {
    // A separate store with the same definition, so that sorting, renumbering and deleting leave
    // the user's rows alone until the commit.
    auto s = std::make_unique<rt::DataStore>(*from.definition());
    s->SetTransObject(tr);
    // An empty store has no row 1, so the range from 1 to RowCount() is copied only when there are
    // rows.
    if (from.RowCount() > 0)
        from.RowsCopy(1, from.RowCount(), rt::Buffer::Primary, *s, 0, rt::Buffer::Primary);
    return s;
}

} // namespace

void fail(const QString &what, const QString &detail) { throw Failure(failureText(what, detail)); }
// The caller's statement has already run when this is entered, so SQLErrText still belongs to it;
// no other statement may run on tr in between.
void check(bool ok, rt::Transaction &tr, const QString &what) {
    if (!ok)
        fail(what, tr.SQLErrText);
}

SaveOutcome Save::run() {
    m_agency = m_in.userType == UnitLevel::ManagementAgency;
    for (size_t i = 0; i < m_work.size(); ++i)
        m_work[i] = copyOf(*m_area.stores[i], m_tr);

    // The write locks are held from the first statement to the commit.
    rt::LockedScope scope(m_tr, importSaveLockKinds());
    if (!scope.ok()) {
        m_out.message = QStringLiteral("数据存储失败，数据库未作任何改动。\n") +
                        failureText(QStringLiteral("锁定数据库"), m_tr.SQLErrText);
        return m_out;
    }
    try {
        prepare();
        // Emptied first so that writeCounters can insert one row per year and unit without meeting
        // rows of an earlier save.
        check(m_tr.exec(QStringLiteral("delete from cgsanf")), m_tr, QStringLiteral("准备成果编号"));
        progress(QStringLiteral("正在查找库中的同名成果......"));
        recheckNamesakes();
        // Deleted before numberAchievements reads the highest stored numbers, so a deleted number
        // no longer counts. If 2021000007 is overwritten and 2021000006 is the next below it,
        // numbering goes on from 6 and can issue 7 again.
        if (!m_in.overwrite.empty()) {
            QString why;
            if (!deleteStored(m_tr, m_in.overwrite, &why))
                fail(QStringLiteral("删除库中的同名成果"), why);
            m_out.overwritten = static_cast<long>(m_in.overwrite.size());
        }
        for (MemberRole r : {MemberRole::Main, MemberRole::Units, MemberRole::Completers, MemberRole::Committee,
                             MemberRole::Patents}) {
            // numberAchievements walks the main rows from 1 upward, so this order decides who gets
            // the next number: within a unit, new numbers rise as the old ones did. The sort
            // follows recheckNamesakes, which reports in the user's row order.
            store(r).SetSort({{kDqdm, true}, {kItem4, true}});
            store(r).Sort();
        }
        if (!m_agency) {
            // Only an agency keeps an institution register.
            m_out.skippedInstitutions = store(MemberRole::Institutions).RowCount();
            m_out.skippedExperts = store(MemberRole::Experts).RowCount();
        } else {
            // mergeInstitutions must settle the new codes before mergeExperts looks them up, and
            // writeInstitutions must delete the replaced institutions' experts before the
            // package's experts are written under the same codes.
            progress(QStringLiteral("正在处理单位信息......"));
            mergeInstitutions();
            writeInstitutions();
            mergeExperts();
            writeStore(store(MemberRole::Experts), QStringLiteral("存储机构的专家"));
            m_out.experts = store(MemberRole::Experts).RowCount();
        }
        numberAchievements();
        writeEditArea();
        writeCounters();
        // No institution without a name stays in the register.
        check(m_tr.exec(QStringLiteral("delete from unit where item_9 = '' or item_9 is null")), m_tr,
              QStringLiteral("删除没有名称的机构单位"));
        // A refused commit throws inside the try as well, so it takes the same rollback and
        // message as a failed step.
        if (!scope.commit())
            fail(QStringLiteral("完成存储"), m_tr.SQLErrText);
    } catch (const Failure &f) {
        scope.rollback();
        // Discards the counts gathered before the failure, since nothing they counted is stored.
        m_out = SaveOutcome{};
        m_out.message = QStringLiteral("数据存储失败，数据库未作任何改动，可修正后重新存储。\n") + f.text();
        return m_out;
    }

    // The edit area takes what was stored: the achievements as stored rows,
    // the other stores emptied.
    rt::DataStore &main = m_area.main();
    main.Reset();
    rt::DataStore &saved = store(MemberRole::Main);
    if (saved.RowCount() > 0)
        saved.RowsCopy(1, saved.RowCount(), rt::Buffer::Primary, main, 0, rt::Buffer::Primary);
    // Clears the update flags of the copied rows, so a later Update of the edit area does not
    // write the stored achievements again.
    main.ResetUpdate();
    for (size_t i = 1; i < m_work.size(); ++i)
        m_area.stores[i]->Reset();
    m_out.ok = true;
    return m_out;
}

// The duplicate check again, under the save's locks: another desk may have
// stored the same package since the user's check.  Every stored namesake of
// a loaded achievement must be one that this save overwrites.
void Save::recheckNamesakes() {
    rt::DataStore &main = store(MemberRole::Main);
    QSet<MatchKey> loaded;
    for (long row = 1; row <= main.RowCount(); ++row)
        if (const auto k = rowMatchKey(main, row))
            loaded.insert(*k);
    const auto namesakes = lockedNamesakes(m_tr, loaded);
    if (!namesakes)
        fail(QStringLiteral("查找库中的同名成果"), m_tr.SQLErrText);
    if (namesakes->isEmpty())
        return;
    // Compared by number and unit, not by name. If the user chose to overwrite 2021000003 and
    // another desk has since stored the same achievement as 2021000009, the second is not in this
    // set and stops the save.
    QSet<EditKey> overwritten;
    for (const StoredAchievement &a : m_in.overwrite)
        overwritten.insert(EditKey{a.item4, a.dqdm});
    // The first, in the order of the edit area.
    for (long row = 1; row <= main.RowCount(); ++row) {
        const auto k = rowMatchKey(main, row);
        if (!k)
            continue;
        const auto it = namesakes->constFind(*k);
        if (it == namesakes->constEnd())
            continue;
        for (const StoredAchievement &a : *it)
            if (!overwritten.contains(EditKey{a.item4, a.dqdm}))
                throw Failure(QStringLiteral("成果“%1”（第一完成单位“%2”）在库中已有同名成果（登记号%3），"
                                             "可能刚由其他工作站存储。请重新排重后再存储。")
                                  .arg(k->name, k->unit, a.item4));
    }
}

// Runs before any write, as later steps depend on its results: m_userCode starts the new
// institution codes, m_target is the unit the package is meant for, and m_ifchange says whether
// the two differ.
void Save::prepare() {
    // The own unit: exactly one registration, or nothing is saved.
    QString why;
    const std::optional<OwnUnit> own = readOwnUnit(m_tr, &why);
    if (!own)
        throw Failure(why);
    const bool nullCode = own->code.isNull();
    if (!own->registered || (m_agency && own->code.trimmed().isEmpty()))
        throw Failure(!own->registered ? QStringLiteral("本单位尚未注册，不能存储。")
                                       : QStringLiteral("本单位注册信息中没有单位代码，不能存储。"));
    m_userCode = own->code;
    if (m_in.source == ReportSource::CompletingUnit)
        m_target = m_agency ? trimBlanks(m_in.st_wcdw) : QStringLiteral(".");
    else
        m_target = trimBlanks(m_in.st_jgdm);
    // Own code 110 with target 320 gives true, which makes an agency recode the package's
    // institutions even when its register is empty.
    m_ifchange = !nullCode && m_userCode != m_target;
}

void Save::writeStore(rt::DataStore &s, const QString &what) {
    if (s.Update() != 1)
        fail(what, s.lastError());
}

void Save::writeEditArea() {
    progress(QStringLiteral("正在存储科技成果主表数据") + QString(9, u' '));
    writeStore(store(MemberRole::Main), QStringLiteral("存储科技成果"));
    progress(QStringLiteral("正在存储成果完成单位数据"));
    writeStore(store(MemberRole::Units), QStringLiteral("存储成果完成单位"));
    progress(QStringLiteral("正在存储成果完成人数据"));
    writeStore(store(MemberRole::Completers), QStringLiteral("存储成果完成人"));
    progress(QStringLiteral("正在存储鉴定委员会人员数据"));
    writeStore(store(MemberRole::Committee), QStringLiteral("存储鉴定委员会人员"));
    writeStore(store(MemberRole::Patents), QStringLiteral("存储成果的专利"));
}

void Save::writeCounters() {
    // The working counters as this save leaves them.
    auto fill = [&](const char *table, const QString &what, const std::function<void(rt::DataStore &)> &rows) {
        // A fresh store holds inserted rows only, so its Update adds and removes nothing; the
        // table must be emptied before its fill.
        const rt::DataWindowDef def = dw::wholeTable(QString::fromLatin1(table));
        rt::DataStore s(def);
        s.SetTransObject(m_tr);
        rows(s);
        writeStore(s, what);
    };
    fill("cgsanf", QStringLiteral("记下成果编号"), [&](rt::DataStore &s) {
        // seq is the last number issued. Three achievements of 2021 after a stored 2021000005
        // leave one row with cgs 8, without leading zeros.
        for (const auto &[key, seq] : m_sequences) {
            const long r = s.InsertRow(0);
            s.SetItem(r, QStringLiteral("nf"), key.first);
            s.SetItem(r, QStringLiteral("dqdm"), key.second);
            s.SetItem(r, QStringLiteral("cgs"), QString::number(seq));
        }
    });
    // Without a merge both maps below are empty, and writing them would wipe the stored counters.
    if (!m_merged)
        return;
    check(m_tr.exec(QStringLiteral("delete from unitcode2max")), m_tr, QStringLiteral("记下下级单位的编号"));
    fill("unitcode2max", QStringLiteral("记下下级单位的编号"), [&](rt::DataStore &s) {
        for (const auto &[prefix, sub] : m_subCounters) {
            const long r = s.InsertRow(0);
            s.SetItem(r, QStringLiteral("unitcode1"), prefix);
            s.SetItem(r, QStringLiteral("unitcode2max"), sub);
        }
    });
    check(m_tr.exec(QStringLiteral("delete from unitexpertmax")), m_tr, QStringLiteral("记下专家的编号"));
    fill("unitexpertmax", QStringLiteral("记下专家的编号"), [&](rt::DataStore &s) {
        for (const auto &[code, max] : m_expertCounters) {
            const long r = s.InsertRow(0);
            s.SetItem(r, QStringLiteral("unitcode"), code);
            s.SetItem(r, QStringLiteral("item187max"), static_cast<qlonglong>(max));
        }
    });
}

} // namespace savedetail

// area is const, but the stores it points to are not: a successful save refills the main store and
// empties the others.
SaveOutcome saveImport(const EditArea &area, rt::Transaction &tr, const SaveInput &in, const SaveHooks &hooks) {
    savedetail::Save save(area, tr, in, hooks);
    return save.run();
}

QString saveNotice(const SaveOutcome &o) {
    QStringList lines{QStringLiteral("数据存储完毕！")};
    QString a = QStringLiteral("存储科技成果%1项").arg(o.achievements);
    if (o.renumbered > 0)
        a += QStringLiteral("（其中%1项换了新的成果登记号）").arg(o.renumbered);
    if (o.overwritten > 0)
        a += QStringLiteral("，覆盖库中同名成果%1项").arg(o.overwritten);
    lines << a + QStringLiteral("。");
    if (o.skippedInstitutions > 0 || o.skippedExperts > 0) {
        lines << QStringLiteral("上报包中的%1个机构单位和%2名专家没有存储：只有成果管理机构存储机构单位和专家。")
                     .arg(o.skippedInstitutions)
                     .arg(o.skippedExperts);
    } else {
        QString u = QStringLiteral("存储机构单位%1个").arg(o.institutions);
        QStringList parts;
        if (o.institutionsReplaced > 0)
            parts << QStringLiteral("%1个取代库中的同名单位").arg(o.institutionsReplaced);
        if (o.institutionsRecoded > 0)
            parts << QStringLiteral("%1个重新编码").arg(o.institutionsRecoded);
        if (!parts.isEmpty())
            u += QStringLiteral("（其中") + parts.join(QStringLiteral("，")) + QStringLiteral("）");
        lines << u + QStringLiteral("，专家%1名。").arg(o.experts);
    }
    if (o.droppedExperts > 0)
        lines << QStringLiteral("有%1名专家没有存储：其所属机构单位不在上报包中。").arg(o.droppedExperts);
    long children = 0;
    // droppedChildren is filled by position in kChildRoles, so the labels in the text below must
    // stay in that order.
    for (long n : o.droppedChildren)
        children += n;
    if (children > 0)
        lines << QStringLiteral("有%1条附表记录没有存储（成果完成单位%2条，成果完成人%3条，鉴定委员会人员%4条，专利%5条）："
                                "上报包中没有其所属的成果。")
                     .arg(children)
                     .arg(o.droppedChildren[0])
                     .arg(o.droppedChildren[1])
                     .arg(o.droppedChildren[2])
                     .arg(o.droppedChildren[3]);
    return lines.join(u'\n');
}

// Belongs after a successful save. A false result does not undo the stored data, which is why
// importNoteFailure begins by saying that the data is stored.
bool noteImportSaved() {
    return rt::SetProfileString(gs_apppath + QString::fromLatin1(kIniFile), QStringLiteral("sjdr"),
                                QStringLiteral("lauto"), QStringLiteral("1")) == 1;
}

QString importNoteFailure() {
    return QStringLiteral("数据已存储，但无法在vemb10.ini中记下本次导入（sjdr的lauto）。");
}

} // namespace vemb
