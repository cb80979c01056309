/*
 * Takes a chosen report package from its file name to a filled and judged edit area. choose or
 * chooseAs drops the earlier package, checks the name and has unpack read the members into memory;
 * load then settles the target, fills the stores, judges the row counts and prepares the rows for
 * the save. m_package and m_released belong together: an empty hash means the member's bytes are
 * as unpacked, a filled one that a retry must read the file again. A choice has to end in Unpacked
 * before load can read anything, and a successful load forgets the package.
 */
#include "import/importengine.h"

#include "app/appcontext.h"
#include "datawindows/definitions.h"
#include "formats/codec.h"
#include "formats/tabtext.h"
#include "runtime/tablayout.h"
#include "shared/archiver.h"
#include "shared/packagelimits.h"
#include "shared/reportpackage.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <new>

namespace vemb {
namespace {

const QString kNotice = QStringLiteral("提示信息");
const QString kSystemNotice = QStringLiteral("系统提示信息");

// The load's notices in the two boxes the import windows show them in.
rt::MessageBoxCall notice(const QString &text) { return {kNotice, text, rt::Icon::Exclamation}; }
rt::MessageBoxCall systemNotice(const QString &text) { return {kSystemNotice, text}; }

// An empty text passes, so the caller tests the length as well. The plain range comparison keeps
// out full-width and other Unicode digits, which QChar::isDigit would accept.
bool isAsciiDigits(QStringView s) {
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The line of a member where its record n (from 1) starts, as the reader
// counts them; 0 when there is no such record.
long recordLine(QByteArrayView bytes, const QString &member, long n) {
    // The bytes are parsed afresh here, which is done only to word a refusal. The caller must
    // therefore still hold the member's bytes; once they are let go the line can no longer be
    // found.
    rt::TabTextParser p;
    if (!p.open(bytes, member))
        return 0;
    std::vector<QStringView> fields;
    for (long k = 1; p.next(fields); ++k)
        if (k == n)
            return p.lineNumber();
    return 0;
}

} // namespace

// Built once, on the first call, and shared afterwards. The need written in each row is only a
// starting value, as the loop below sets it from the report package's definition.
const std::vector<ImportMemberSpec> &reportImportMembers() {
    static const std::vector<ImportMemberSpec> members = [] {
        std::vector<ImportMemberSpec> m = {
            {MemberRole::Main, "d_i_vemb", 0, MemberNeed::Rows, true, "数据导入失败：成果表为空"},
            {MemberRole::Units, "d_i_cgwcdw", 0, MemberNeed::RowsOrEmpty, true, "数据导入失败!"},
            {MemberRole::Completers, "d_i_cgwcr", 0, MemberNeed::Rows, true, "数据导入失败：成果完成人表为空"},
            {MemberRole::Committee, "d_i_jdwyhmd", 0, MemberNeed::RowsOrEmpty, true, "数据导入失败!"},
            {MemberRole::Patents, "d_i_zlqk", 0, MemberNeed::Optional, true, "数据导入失败!"},
            // The institutions fill the register's 26 columns; the two
            // working columns behind them belong to the save.
            {MemberRole::Institutions, "d_unit_ready", 26, MemberNeed::Optional, false, nullptr},
            {MemberRole::Experts, "d_unitexpert_all", 0, MemberNeed::Optional, false, nullptr},
        };
        // Which members a package must hold, and with rows, is the report
        // package's own rule.
        for (ImportMemberSpec &s : m) {
            const ReportMemberDef &d = reportMember(reportMemberOf(s.role));
            // requiresRows is asked first because it is the stricter rule: a member that is
            // required and must have rows becomes Rows, one that is only required becomes
            // RowsOrEmpty.
            s.need = d.requiresRows ? MemberNeed::Rows : d.required ? MemberNeed::RowsOrEmpty : MemberNeed::Optional;
        }
        return m;
    }();
    return members;
}

// Only the first failing member in the order built here supplies the message. If units and
// completers are both missing, the user reads the completers' message, although units come earlier
// in the package.
QString judgeLoad(const std::vector<ImportMemberSpec> &members, const std::array<MemberCount, kMemberRoles> &counts) {
    // The main member is judged first, then the completers, then the rest.
    std::vector<const ImportMemberSpec *> order;
    for (MemberRole first : {MemberRole::Main, MemberRole::Completers})
        for (const ImportMemberSpec &m : members)
            if (m.role == first)
                order.push_back(&m);
    for (const ImportMemberSpec &m : members)
        if (m.role != MemberRole::Main && m.role != MemberRole::Completers)
            order.push_back(&m);
    for (const ImportMemberSpec *m : order) {
        // The counts are indexed by role and not by position in members, so a window with fewer or
        // reordered specs is judged correctly.
        const MemberCount &c = counts[static_cast<size_t>(m->role)];
        bool good = true;
        switch (m->need) {
        case MemberNeed::Rows:
            good = c.present && c.rows > 0;
            break;
        case MemberNeed::RowsOrEmpty:
            good = c.present;
            break;
        case MemberNeed::Optional:
            break;
        }
        // An empty result means a good load, so a spec whose need can fail must carry a failure
        // text. A null failure would give an empty string here and be taken for success.
        if (!good)
            return QString::fromUtf8(m->failure);
    }
    return QString();
}

ImportEngine::ImportEngine(std::vector<ImportMemberSpec> members, MemberNameRule names)
    : m_members(std::move(members)), m_names(std::move(names)) {}

QString ImportEngine::nameOf(MemberRole role) const {
    // A rule given by the window replaces the report package's names entirely. Both depend on
    // m_name, so the answer is that of the last choice that got as far as unpack.
    return m_names ? m_names(role, m_name) : importMemberName(role, m_name);
}

QString ImportEngine::memberName(MemberRole role) const { return nameOf(role); }

// Path, source, institution code and target stay, since the save still reads them after a good
// load. With m_unpackSucceeded cleared, another load stops at the notice that nothing was unpacked
// until a package is chosen again.
void ImportEngine::forgetPackage() {
    m_package.reset();
    m_released.clear();
    m_unpackSucceeded = false;
}

// Reads the expected members of the package at path into memory through
// the archiver call.
bool ImportEngine::readPackage(const QString &path, std::optional<rt::UnpackedArchive> &package,
                               QString *reason) const {
    // The expected members are listed in the order of m_members. readMembers pairs spec i with
    // unpacked member i, so a change of order here would put members into the wrong stores.
    std::vector<rt::ExpectedMember> expected;
    std::vector<std::pair<QString, rt::TabLayout>> layouts;
    for (const ImportMemberSpec &m : m_members) {
        expected.push_back({nameOf(m.role), true});
        layouts.emplace_back(nameOf(m.role),
                             rt::tabLayout(dw::definitionRef(QString::fromLatin1(m.definition)), 1, m.columns));
    }
    // The members lie at the top of the package and are judged against
    // their layouts as they come out, within the limits of the caller.
    const rt::UnpackOptions options =
        withMemberRules(m_options, [layouts](const QString &name) -> std::optional<rt::TabLayout> {
            for (const auto &[n, l] : layouts)
                if (n.compare(name, Qt::CaseInsensitive) == 0)
                    return l;
            return std::nullopt;
        });
    UnpackedPackage unpacked = unpackPackage(path, expected, options);
    if (!unpacked) {
        package.reset();
        *reason = unpacked.result.message;
        return false;
    }
    package = std::move(unpacked.members);
    return true;
}

// After a load that let go of members' bytes and then failed, the members
// are read from the package file again, provided it is still the file that
// was chosen.
bool ImportEngine::rereadPackage(QString *why) {
    // Nothing has been let go while all hashes are empty, as on the first load after a choice or a
    // retry stopped before reading. The bytes in memory are then used as they are and the file is
    // not touched.
    if (std::none_of(m_released.begin(), m_released.end(), [](const QByteArray &h) { return !h.isEmpty(); }))
        return true;
    const QFileInfo fi(m_path);
    const QString changed = QStringLiteral("上报包文件%1在选择之后已被改动，请重新选择！").arg(fi.fileName());
    // Size and modification time are compared first because they cost no unpacking. They do not
    // settle the matter alone; the contents of each member are compared below.
    if (!fi.exists() || fi.size() != m_fileSize || fi.lastModified() != m_fileModified) {
        *why = changed;
        return false;
    }
    std::optional<rt::UnpackedArchive> again;
    QString reason;
    if (!readPackage(m_path, again, &reason)) {
        *why = QStringLiteral("文件未被成功解包！\n") + reason;
        return false;
    }
    for (size_t i = 0; i < m_package->members.size(); ++i) {
        const rt::UnpackedMember &was = m_package->members[i];
        const rt::UnpackedMember &now = again->members[i];
        // A member still held is compared byte for byte, including whether it was there at all.
        // One that was let go has only its SHA-1 left. If a load failed at the third member, the
        // first two are checked by hash and the others directly.
        const bool same = m_released[i].isEmpty()
                              ? was.present == now.present && was.bytes == now.bytes
                              : now.present && QCryptographicHash::hash(now.bytes, QCryptographicHash::Sha1) ==
                                                   m_released[i];
        if (!same) {
            *why = changed;
            return false;
        }
    }
    // The new package replaces the old one only after every member has matched. The hashes are
    // emptied along with it, because all bytes are held again.
    m_package = std::move(again);
    m_released.assign(m_package->members.size(), QByteArray());
    return true;
}

// A new choice: whatever an earlier one read is gone from here on.  Gives
// the package's file name (the path's own where none is given).
QString ImportEngine::beginChoice(const QString &path, const QString &fileName) {
    // This runs before the name is judged, so a file refused for its name has already cost the
    // user the earlier package. Only a blank path, which the callers return on first, leaves it in
    // place.
    forgetPackage();
    m_reason.clear();
    m_path = path;
    m_folder = QFileInfo(path).absolutePath() + u'/';
    return fileName.trimmed().isEmpty() ? QFileInfo(path).fileName() : fileName.trimmed();
}

ImportEngine::Choice ImportEngine::choose(const QString &pathName, const QString &fileName,
                                          const std::optional<UnitLevel> &userType, const rt::UnpackOptions &options) {
    const QString path = pathName.trimmed();
    if (path.isEmpty())
        return Choice::Cancelled;
    const QString file = beginChoice(path, fileName);
    const PackageName name = classifyPackageName(file);
    // The completing unit's rule is tested before the general one, so for such a user an
    // unrecognisable name also gives CompletingUnitOnly and not WrongName. A userType without a
    // value never equals the level and falls through to the general test.
    if (userType == UnitLevel::CompletingUnit && name.kind != PackageName::Kind::Fixed)
        return Choice::CompletingUnitOnly;
    if (name.kind == PackageName::Kind::Other)
        return Choice::WrongName;
    m_source = name.source();
    if (name.kind == PackageName::Kind::Coded)
        m_importjgdm = name.code;
    return unpack(path, name, options);
}

ImportEngine::Choice ImportEngine::chooseAs(const QString &pathName, const QString &fileName,
                                            const PackageName &package, const QString &archiveName,
                                            const rt::UnpackOptions &options) {
    const QString path = pathName.trimmed();
    if (path.isEmpty())
        return Choice::Cancelled;
    const QString file = beginChoice(path, fileName);
    // Here the kind and code come from the caller and are not derived from the file name; the name
    // only has to match archiveName. For example, a difference in letter case alone is accepted.
    if (package.kind == PackageName::Kind::Other || file.compare(archiveName, Qt::CaseInsensitive) != 0)
        return Choice::WrongName;
    m_source = package.source();
    m_importjgdm = package.kind == PackageName::Kind::Coded ? package.code : QString();
    return unpack(path, package, options);
}

ImportEngine::Choice ImportEngine::unpack(const QString &path, const PackageName &name,
                                          const rt::UnpackOptions &options) {
    // Name and options are stored before readPackage, which uses both: nameOf derives the member
    // names from m_name, and the limits come from m_options. A later re-read then works under the
    // same conditions.
    m_name = name;
    m_options = options;
    const QFileInfo fi(path);
    // Size and time are taken before the package is read, so a change made to the file during or
    // after the reading shows up as a difference at a re-read.
    m_fileSize = fi.size();
    m_fileModified = fi.lastModified();
    std::optional<rt::UnpackedArchive> package;
    if (!readPackage(path, package, &m_reason))
        return Choice::NotUnpacked;
    m_package = std::move(package);
    // m_released gets one empty entry per unpacked member, so that the same index serves both
    // lists in readMembers and rereadPackage.
    m_released.assign(m_package->members.size(), QByteArray());
    m_unpackSucceeded = true;
    return Choice::Unpacked;
}

QString ImportEngine::choiceNotice(Choice c) const {
    switch (c) {
    case Choice::Cancelled:
    case Choice::Unpacked:
        return QString();
    case Choice::CompletingUnitOnly:
        return QStringLiteral("成果完成单位只能导入名称为'cgsbqy.zip 或 cgsbqy.arj'的上报包！");
    case Choice::WrongName:
        return QStringLiteral("所选文件非上报文件，请重新选择！");
    case Choice::NotUnpacked:
        return m_reason.isEmpty() ? QStringLiteral("文件未被成功解包！")
                                  : QStringLiteral("文件未被成功解包！\n") + m_reason;
    }
    return QString();
}

// The target appears either as st_wcdw or as st_jgdm with st_jgmc, never as both, depending on who
// made the package. Without a target all three are null strings.
QString ImportEngine::st_wcdw() const {
    return m_target && m_source != ReportSource::Institution ? m_target->code : QString();
}
QString ImportEngine::st_jgdm() const {
    return m_target && m_source == ReportSource::Institution ? m_target->code : QString();
}
QString ImportEngine::st_jgmc() const {
    return m_target && m_source == ReportSource::Institution ? m_target->name : QString();
}

struct ImportEngine::Read {
    std::array<MemberCount, kMemberRoles> counts{};
};

bool ImportEngine::readMembers(const EditArea &area, Read &read, QString *why) {
    for (size_t i = 0; i < m_members.size(); ++i) {
        const ImportMemberSpec &m = m_members[i];
        rt::UnpackedMember *member = &m_package->members[i];
        MemberCount &c = read.counts[static_cast<size_t>(m.role)];
        // An absent member is no error at this point. Its count stays at not present, and
        // judgeLoad decides by the member's need whether the load may go on.
        if (!member || !member->present)
            continue;
        c.present = true;
        rt::DataStore &store = area[m.role];
        // A positive result is the number of rows. An empty file or one without rows counts as
        // present with 0 rows, which is good for RowsOrEmpty and fails for Rows; other results end
        // the load with the store's own message.
        const long n = store.ImportString(member->bytes, member->storedName, 1, m.columns);
        if (n > 0) {
            c.rows = n;
        } else if (n == rt::ImportEmptyFile || n == rt::ImportNoRows) {
            c.rows = 0;
        } else {
            *why = store.lastImportError().message();
            return false;
        }
        // The keys are checked while the main member's bytes are still held, because a refusal
        // looks up the line in them. Moving this below the release would lose the line numbers.
        if (m.role == MemberRole::Main && !checkMainKeys(store, why))
            return false;
        // The store holds the member now; its bytes are let go, and known
        // again by their hash should the package have to be read once more.
        m_released[i] = QCryptographicHash::hash(member->bytes, QCryptographicHash::Sha1);
        member->bytes = QByteArray();
    }
    return true;
}

bool ImportEngine::checkMainKeys(const rt::DataStore &main, QString *why) const {
    const int c4 = main.ColumnNumber(QStringLiteral("item_4"));
    const int cd = main.ColumnNumber(QStringLiteral("item_dqdm"));
    const rt::UnpackedMember *member = m_package->member(nameOf(MemberRole::Main));
    // Row n of the store is taken as record n of the member, which holds only while the store is
    // in the order it was imported in. load therefore sorts the main rows after this check.
    auto refuse = [&](long row, int col, const QString &reason) {
        rt::TabTextError e;
        e.member = member->storedName;
        e.line = recordLine(member->bytes, member->storedName, row);
        e.column = col;
        e.columnName = main.ColumnName(col);
        e.reason = reason;
        *why = e.message();
        return false;
    };
    // Maps each key to the first row that has it, so that a duplicate can be reported with the
    // line of the earlier record.
    QHash<EditKey, long> seen;
    seen.reserve(main.RowCount());
    for (long row = 1; row <= main.RowCount(); ++row) {
        const QString item4 = main.GetItemString(row, c4);
        if (item4.size() != 10 || !isAsciiDigits(item4))
            return refuse(row, c4,
                          QStringLiteral("成果登记号“%1”不是十位数字（四位年份和六位序号）").arg(rt::messageHead(item4)));
        // The registration number alone need not be unique. The same number under two unit codes
        // makes two keys and passes; the same number with the same code is refused.
        const EditKey key{item4, main.GetItemString(row, cd)};
        const auto it = seen.constFind(key);
        if (it != seen.constEnd())
            return refuse(row, c4,
                          QStringLiteral("成果登记号“%1”与单位代码“%2”已在第%3行出现")
                              .arg(rt::messageHead(key.item4), rt::messageHead(key.dqdm))
                              .arg(recordLine(member->bytes, member->storedName, *it)));
        seen.insert(key, row);
    }
    return true;
}

QString ImportEngine::countsText(const rt::DataStore &main) {
    long applied = 0, basic = 0, soft = 0;
    const int cg = main.ColumnNumber(QStringLiteral("item_cglb"));
    // A row with another or no category counts only towards the total. Five rows with the
    // categories 1, 1, 3, 2 and none give a total of 5 with 2, 1 and 1, so the parts need not add
    // up to it.
    for (long row = 1; row <= main.RowCount(); ++row) {
        const QString c = main.GetItemString(row, cg);
        if (c == u"1")
            ++applied;
        else if (c == u"3")
            ++basic;
        else if (c == u"2")
            ++soft;
    }
    return QStringLiteral("总共导入：%1   其中：应用成果：%2基础理论：%3软科学：%4")
        .arg(main.RowCount())
        .arg(applied)
        .arg(basic)
        .arg(soft);
}

// The checks run from cheap to costly: target, question, path, unpacked state, then the package
// itself. Until reading starts the result stays Stopped and the edit area keeps what it held.
ImportEngine::LoadOutcome ImportEngine::load(const EditArea &area, rt::Transaction &tr,
                                             const std::optional<UnitLevel> &userType, const LoadHooks &hooks) {
    LoadOutcome out;
    // The target is chosen afresh for every load.
    m_target.reset();
    // A preset target comes before the user's level, so the chooser is not called even for a
    // management agency. For other levels without a preset, the target stays empty.
    if (hooks.presetTarget) {
        m_target = hooks.presetTarget;
    } else if (userType == UnitLevel::ManagementAgency) {
        if (hooks.chooseTarget)
            m_target = hooks.chooseTarget();
        // Without a target every achievement would be stored under the
        // unit code "".
        if (!m_target || m_target->code.trimmed().isEmpty()) {
            m_target.reset();
            out.notice = systemNotice(QStringLiteral("必须选择成果归属单位"));
            return out;
        }
    }
    if (m_source == ReportSource::Institution) {
        // Only a differing code raises the question. If package and target both have code A,
        // neither branch applies and the load goes on without asking; with A and B the user must
        // confirm the merge.
        if (m_target && !m_target->code.isEmpty() && m_importjgdm != m_target->code) {
            const QString q = QStringLiteral("是否将代码为") + m_importjgdm + QStringLiteral("机构的成果归并到") +
                              m_target->name + QStringLiteral("(代码为：") + m_target->code + u')';
            // A missing hook counts as a refusal. The outcome then has an empty notice, so the
            // window says nothing after a cancelled question.
            if (!hooks.confirm || !hooks.confirm({kSystemNotice, q, rt::Icon::Exclamation, rt::Buttons::OKCancel, 2}))
                return out;
        } else if (!m_target || m_target->code.isEmpty()) {
            out.notice = systemNotice(QStringLiteral("必须选择成果归属单位"));
            return out;
        }
    }
    if (m_path.trimmed().isEmpty()) {
        out.notice = notice(QStringLiteral("请先选择导入文件"));
        return out;
    }
    if (!m_unpackSucceeded || !m_package) {
        out.notice = notice(QStringLiteral("文件未被成功解包，不能进行导入操作"));
        return out;
    }
    // If the re-read fails, the package is forgotten altogether, so trying again does not help and
    // the user has to choose a file anew.
    if (QString why; !rereadPackage(&why)) {
        forgetPackage();
        out.notice = notice(why);
        return out;
    }

    if (hooks.readingStarts)
        hooks.readingStarts();
    // From here on the result is Failed unless the end is reached. The area is emptied before
    // reading, and again on each failure below, so a partly filled set of stores never remains.
    out.result = Load::Failed;
    area.reset();
    Read read;
    QString why;
    bool readOk = false;
    // A package within the limits may still not fit in the memory left:
    // the load is refused like any other, and nothing stored has changed.
    try {
        // Only the reading is covered by the handler. Members whose bytes were let go before
        // memory ran out keep their hashes, and the next attempt reads the package again.
        readOk = readMembers(area, read, &why);
    } catch (const std::bad_alloc &) {
        area.reset();
        why = QStringLiteral("内存不足，不能读入上报包中的数据");
    }
    if (!readOk) {
        area.reset();
        out.notice = notice(QStringLiteral("数据导入失败!\n") + why);
        return out;
    }
    // Recorded from presence and not from rows, so a patents member that is there but empty still
    // sets it. It is assigned before the judgement and so also reflects a load that is then
    // refused.
    zlqk_exist = read.counts[static_cast<size_t>(MemberRole::Patents)].present;

    const QString judgement = judgeLoad(m_members, read.counts);
    if (!judgement.isEmpty()) {
        area.reset();
        QString detail;
        // The judgement names only the first failure, while this adds a line for each needed
        // member that is absent. A member that is there but has no rows gets no line.
        for (const ImportMemberSpec &m : m_members) {
            const MemberCount &c = read.counts[static_cast<size_t>(m.role)];
            if (!c.present && m.need != MemberNeed::Optional)
                detail += QStringLiteral("\n上报包中没有文件%1").arg(nameOf(m.role));
        }
        out.notice = notice(judgement + detail);
        return out;
    }
    // The staging table holds the institutions of the package being saved;
    // it is emptied only for a package that has been judged good.
    if (!tr.exec(QStringLiteral("delete from unit_ready"))) {
        area.reset();
        out.notice = notice(QStringLiteral("数据导入失败!\n") + tr.SQLErrText);
        return out;
    }

    rt::DataStore &main = area.main();
    const int cr = main.ColumnNumber(QStringLiteral("item_sjdr"));
    const int cc = main.ColumnNumber(QStringLiteral("item_sjdc"));
    for (long row = 1; row <= main.RowCount(); ++row) {
        main.SetItem(row, cc, QStringLiteral("0"));
        main.SetItem(row, cr, QStringLiteral("0"));
    }
    // Sorting renumbers the main rows, which by now is harmless: the key check is done, and child
    // rows refer to their achievement by key and not by row number.
    main.SetSort({{QStringLiteral("item_dqdm"), true}, {QStringLiteral("item_4"), false}});
    main.Sort();
    rt::DataStore &units = area[MemberRole::Institutions];
    // The column lies behind the leading 26 that the member fills, so the import gives it no
    // value. The test for a positive number passes over a layout that lacks it.
    const int cbz = units.ColumnNumber(QStringLiteral("bz"));
    if (cbz > 0)
        for (long row = 1; row <= units.RowCount(); ++row)
            units.SetItem(row, cbz, QStringLiteral(""));
    // The index into orphans is the position in kChildRoles, and the labels in the notice below
    // follow the same order. A change to one has to be made in all three.
    for (size_t i = 0; i < kChildRoles.size(); ++i)
        out.orphans[i] = countOrphans(main, area[kChildRoles[i]]);
    out.counts = countsText(main);
    out.result = Load::Loaded;

    QString text = QStringLiteral("数据导入成功!请排重后，再进行存储!!!");
    // Orphans do not fail the load; they are only reported. Counts of 2, 0, 1 and 0 give a total
    // of 3 and name two kinds, units with 2 and committee members with 1, since kinds without
    // orphans are left out.
    if (out.orphanTotal() > 0) {
        static const char *what[] = {"成果完成单位", "成果完成人", "鉴定委员会人员", "专利"};
        QStringList parts;
        for (size_t i = 0; i < kChildRoles.size(); ++i)
            if (out.orphans[i] > 0)
                parts << QStringLiteral("%1%2条").arg(QString::fromUtf8(what[i])).arg(out.orphans[i]);
        text += QStringLiteral("\n另有%1条附表记录找不到对应的成果（%2），存储时不会保存。")
                    .arg(out.orphanTotal())
                    .arg(parts.join(QStringLiteral("，")));
    }
    // The members read are done with; the package itself stays where it is.
    forgetPackage();
    out.notice = notice(text);
    return out;
}

} // namespace vemb

namespace vemb {

// reportMemberOf converts by number alone, so both enumerations must keep the same order. These
// comparisons stop the build when a compared member or the total number moves apart.
static_assert(static_cast<int>(MemberRole::Units) == static_cast<int>(ReportMember::CompletingUnits) &&
              static_cast<int>(MemberRole::Patents) == static_cast<int>(ReportMember::Patents) &&
              static_cast<int>(MemberRole::Experts) == static_cast<int>(ReportMember::Experts) &&
              kMemberRoles == kReportMemberCount);

ReportMember reportMemberOf(MemberRole role) { return static_cast<ReportMember>(static_cast<int>(role)); }

QString importMemberName(MemberRole role, const PackageName &package) {
    // Only a coded package passes its code on to the naming. Every other kind takes the second
    // form, so the caller has to refuse a package of kind Other beforehand, as choose and chooseAs
    // do.
    const ReportPackageNames names = package.kind == PackageName::Kind::Coded
                                         ? reportPackageNames(QStringLiteral("1"), package.code)
                                         : reportPackageNames(QStringLiteral("2"), QString());
    return names.member(reportMemberOf(role));
}

} // namespace vemb
