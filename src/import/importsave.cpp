#include "import/importsave.h"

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

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace vemb {
namespace {

// ---- values -----------------------------------------------------------------

CodeValue cell(const rt::DataStore &s, long row, int col) {
    const QString v = s.GetItemString(row, col);
    if (v.isNull())
        return std::nullopt;
    return v;
}

// A value as read from a package, for the tests of the conversion, the
// patent flags and the merge: an empty text field of a package member is
// "" (the reader keeps null for numbers and dates only), which these tests
// take as no value, as they take null.
CodeValue packageValue(const rt::DataStore &s, long row, int col) {
    const QString v = s.GetItemString(row, col);
    if (v.isEmpty())
        return std::nullopt;
    return v;
}

QVariant variant(const CodeValue &v) { return v ? QVariant(*v) : QVariant(); }

bool is(const CodeValue &v, const char *s) { return v && *v == QLatin1String(s); }
bool has(const CodeValue &v, const char *s) { return v && v->contains(QLatin1String(s)); }

CodeValue trimmed(const CodeValue &v) {
    if (!v)
        return std::nullopt;
    QString t = trimBlanks(*v);
    if (t.isNull())
        t = QStringLiteral("");
    return t;
}

bool isDigits(QStringView s, qsizetype n) {
    if (s.size() != n)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString digits(long value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// ---- the conversion rules -----------------------------------------------------

struct ConversionRule {
    int chain;   // rules of one chain: only the first that matches runs; 0: on its own
    bool (*test)(const ConversionRow &read);
    void (*change)(const ConversionRow &read, ConversionRow &row);
};

// hzzhfs from the codes 3, 4 and 5 of item_161, always in the order 3, 2, 1.
QString cooperationList(const CodeValue &item161) {
    QString list = QStringLiteral("");
    if (has(item161, "3"))
        list = QStringLiteral("3;");
    if (has(item161, "4"))
        list += QStringLiteral("2;");
    if (has(item161, "5"))
        list += QStringLiteral("1;");
    return list;
}

const ConversionRule kConversions[] = {
    {1, [](const ConversionRow &r) { return is(r.gjkjjh, "01"); },
     [](const ConversionRow &, ConversionRow &o) {
         o.gjkjjh_135 = QStringLiteral("2");
         o.gjkjjhfl = QStringLiteral("1");
     }},
    {1, [](const ConversionRow &r) { return is(r.gjkjjh, "02"); },
     [](const ConversionRow &, ConversionRow &o) {
         o.gjkjjh_135 = QStringLiteral("1");
         o.gjkjjhfl = QStringLiteral("1");
     }},
    {1, [](const ConversionRow &r) { return is(r.gjkjjh, "17") || is(r.gjkjjh, "21"); },
     [](const ConversionRow &, ConversionRow &o) {
         o.gjkjjh = QStringLiteral("99");
         o.gjkjjhfl = QStringLiteral("2");
     }},
    {0,
     [](const ConversionRow &r) {
         return has(r.item_126, "01") && r.gjkjjh && !is(r.gjkjjh, "01") && !is(r.gjkjjh, "02") && !r.gjkjjh_135;
     },
     [](const ConversionRow &, ConversionRow &o) { o.gjkjjhfl = QStringLiteral("2"); }},
    {0, [](const ConversionRow &r) { return is(r.item_124_1, "02"); },
     [](const ConversionRow &, ConversionRow &o) { o.item_124_1 = QStringLiteral("01"); }},
    {0, [](const ConversionRow &r) { return is(r.item_124_1, "04"); },
     [](const ConversionRow &, ConversionRow &o) { o.item_124_1 = QStringLiteral("12"); }},
    {0, [](const ConversionRow &r) { return !r.hzzhfs && r.item_161 && !has(r.item_161, "1"); },
     [](const ConversionRow &r, ConversionRow &o) { o.hzzhfs = cooperationList(r.item_161); }},
    {0, [](const ConversionRow &r) { return has(r.item_161, "3") || has(r.item_161, "4") || has(r.item_161, "5"); },
     [](const ConversionRow &, ConversionRow &o) { o.item_161 = QStringLiteral("7"); }},
    {0, [](const ConversionRow &r) { return has(r.item_161, "1"); },
     [](const ConversionRow &, ConversionRow &o) { o.item_161 = QStringLiteral("1"); }},
    {0,
     [](const ConversionRow &r) {
         const CodeValue t = trimmed(r.item_161);
         return is(t, "2;") || is(t, "9;");
     },
     [](const ConversionRow &, ConversionRow &o) { o.item_161 = QStringLiteral(""); }},
    {2, [](const ConversionRow &r) { return is(r.item_140, "1"); },
     [](const ConversionRow &, ConversionRow &o) { o.gjkjjh = QStringLiteral("04"); }},
    {2, [](const ConversionRow &r) { return is(r.item_140, "7"); },
     [](const ConversionRow &, ConversionRow &o) { o.gjkjjh = QStringLiteral("05"); }},
    {2, [](const ConversionRow &r) { return is(r.item_140, "6"); },
     [](const ConversionRow &, ConversionRow &o) { o.gjkjjh = QStringLiteral("06"); }},
    {0, [](const ConversionRow &r) { return is(r.item_33, "1"); },
     [](const ConversionRow &, ConversionRow &o) { o.item_33 = QStringLiteral("4"); }},
};

} // namespace

ConversionRow convertOlderCodes(const ConversionRow &read) {
    ConversionRow out = read;
    QSet<int> chainsDone;
    for (const ConversionRule &rule : kConversions) {
        if (rule.chain != 0 && chainsDone.contains(rule.chain))
            continue;
        if (!rule.test(read))
            continue;
        rule.change(read, out);
        if (rule.chain != 0)
            chainsDone.insert(rule.chain);
    }
    return out;
}

NextSequence nextSequenceAfter(const std::optional<QString> &storedMax, const QString &year, const QString &unit) {
    NextSequence out;
    long last = 0;
    if (storedMax) {
        const QString seq = storedMax->size() == 10 ? storedMax->mid(4) : QString();
        if (!isDigits(seq, 6)) {
            out.error = QStringLiteral("已存储的成果登记号“%1”（年份%2，单位代码%3）的序号不是六位数字，无法接着编号")
                            .arg(*storedMax, year, unit);
            return out;
        }
        last = seq.toLong();
    }
    if (last >= 999999) {
        out.error = QStringLiteral("年份%1、单位代码%2的成果登记号序号已用到999999，无法再编号").arg(year, unit);
        return out;
    }
    out.sequence = last + 1;
    return out;
}

PatentSummary patentSummary(const CodeValue &patentType, const CodeValue &item511, const PatentRowFlags &rows) {
    PatentSummary out{patentType, item511};
    const QString types = patentType.value_or(QStringLiteral(""));
    if (trimBlanks(types).isEmpty()) {
        QString t = types;
        bool changed = false;
        if (rows.type1) {
            t = QStringLiteral("1;");
            changed = true;
        }
        if (rows.type2) {
            t += QStringLiteral("2;");
            changed = true;
        }
        if (rows.type3) {
            t += QStringLiteral("3;");
            changed = true;
        }
        if (changed)
            out.patent_type = t;
    }
    if (trimBlanks(item511.value_or(QString())).isEmpty())
        out.item_51_1 = rows.status2 ? QStringLiteral("3") : rows.status1 ? QStringLiteral("2") : QStringLiteral("1");
    return out;
}

QStringList importSaveLockKinds() {
    return {QStringLiteral("vemb"),       QStringLiteral("cgwcdw"),        QStringLiteral("cgwcr"),
            QStringLiteral("jdwyhmd"),    QStringLiteral("zlqk"),          QStringLiteral("unit"),
            QStringLiteral("unitexpert"), QStringLiteral("unit_ready"),    QStringLiteral("unitcode2max"),
            QStringLiteral("unitexpertmax"), QStringLiteral("cgsanf"), QStringLiteral("dcqkk"),
            QStringLiteral("vemb_dmtj")};
}

namespace {

// ---- the save -------------------------------------------------------------------

const QString kItem4 = QStringLiteral("item_4");
const QString kDqdm = QStringLiteral("item_dqdm");
const QString kReplacedCodes = QStringLiteral("vemb10_replaced_units");

// A copy of an edit-area store that the save works on.
std::unique_ptr<rt::DataStore> copyOf(rt::DataStore &from, rt::Transaction &tr) {
    auto s = std::make_unique<rt::DataStore>(*from.definition());
    s->SetTransObject(tr);
    if (from.RowCount() > 0)
        from.RowsCopy(1, from.RowCount(), rt::Buffer::Primary, *s, 0, rt::Buffer::Primary);
    return s;
}

class Failure {
public:
    explicit Failure(QString text) : m_text(std::move(text)) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// Throws the failure of a step: the step in the user's words with the
// reason as a clerk can act on it; the database's own text goes to
// standard error.
[[noreturn]] void fail(const QString &what, const QString &detail) { throw Failure(failureText(what, detail)); }
void check(bool ok, rt::Transaction &tr, const QString &what) {
    if (!ok)
        fail(what, tr.SQLErrText);
}

class Save {
public:
    Save(const EditArea &area, rt::Transaction &tr, const SaveInput &in, const SaveHooks &hooks)
        : m_area(area), m_tr(tr), m_in(in), m_hooks(hooks) {}

    SaveOutcome run();

private:
    void progress(const QString &text, bool always = true) {
        if (!m_hooks.progress)
            return;
        if (!always && m_tick.isValid() && m_tick.elapsed() < 100)
            return;
        m_tick.start();
        m_hooks.progress(text);
    }
    rt::DataStore &store(MemberRole r) { return *m_work[static_cast<size_t>(r)]; }

    void prepare();
    void recheckNamesakes();
    void mergeInstitutions();
    void mergeExperts();
    void writeInstitutions();
    void numberAchievements();
    void writeEditArea();
    void writeCounters();
    void writeStore(rt::DataStore &s, const QString &what);
    std::optional<QString> storedMaximum(const QString &year, const QString &unit);
    long storedPatentMaximum(const QString &item4, const QString &year, const QString &unit);

    const EditArea &m_area;
    rt::Transaction &m_tr;
    const SaveInput &m_in;
    const SaveHooks &m_hooks;
    QElapsedTimer m_tick;
    SaveOutcome m_out;
    std::array<std::unique_ptr<rt::DataStore>, kMemberRoles> m_work;

    bool m_agency = false;
    QString m_userCode;
    QString m_target;
    bool m_ifchange = false;
    long m_storedUnits = 0;
    bool m_merged = false;   // the institutions were given codes of this register

    // Institution rows: the code each had in the package, and the first row
    // holding each such code.
    QHash<QString, long> m_rowOfPackageCode;
    std::map<QString, QString> m_subCounters;          // unitcode2max: prefix -> last sub-unit serial
    std::map<QString, long> m_expertCounters;          // unitexpertmax: institution -> last expert number
    QStringList m_replaced;                            // stored codes that package institutions replace
    std::map<std::pair<QString, QString>, long> m_sequences;   // cgsanf: (year, unit) -> last sequence
    QHash<QPair<QString, QString>, QHash<QString, long>> m_patentMax;
    QHash<QString, QHash<QString, QString>> m_storedMax;   // unit -> year -> highest stored number
};

SaveOutcome Save::run() {
    m_agency = m_in.userType && *m_in.userType == u"1";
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
        check(m_tr.exec(QStringLiteral("delete from cgsanf")), m_tr, QStringLiteral("准备成果编号"));
        progress(QStringLiteral("正在查找库中的同名成果......"));
        recheckNamesakes();
        if (!m_in.overwrite.empty()) {
            QString why;
            if (!deleteStored(m_tr, m_in.overwrite, &why))
                fail(QStringLiteral("删除库中的同名成果"), why);
            m_out.overwritten = static_cast<long>(m_in.overwrite.size());
        }
        for (MemberRole r : {MemberRole::Main, MemberRole::Units, MemberRole::Completers, MemberRole::Committee,
                             MemberRole::Patents}) {
            store(r).SetSort({{kDqdm, true}, {kItem4, true}});
            store(r).Sort();
        }
        if (!m_agency) {
            // Only an agency keeps an institution register.
            m_out.skippedInstitutions = store(MemberRole::Institutions).RowCount();
            m_out.skippedExperts = store(MemberRole::Experts).RowCount();
        } else {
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
        if (!scope.commit())
            fail(QStringLiteral("完成存储"), m_tr.SQLErrText);
    } catch (const Failure &f) {
        scope.rollback();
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
    if (m_in.dwsx == u"wcdw")
        m_target = m_agency ? trimBlanks(m_in.st_wcdw) : QStringLiteral(".");
    else
        m_target = trimBlanks(m_in.st_jgdm);
    m_ifchange = !nullCode && m_userCode != m_target;
}

void Save::mergeInstitutions() {
    rt::DataStore &units = store(MemberRole::Institutions);
    const int cCode = units.ColumnNumber(QStringLiteral("unitcode"));
    const int cNew = units.ColumnNumber(QStringLiteral("unitcodenew"));
    const int cBz = units.ColumnNumber(QStringLiteral("bz"));
    const int cName = units.ColumnNumber(QStringLiteral("item_9"));
    const int cLevel = units.ColumnNumber(QStringLiteral("unitlevel"));
    const long n = units.RowCount();

    // The register as stored.
    QHash<QString, QStringList> byName;   // trimmed name -> codes
    QSet<QString> storedCodes;
    QString maxOwn;
    bool anyOwn = false;
    check(m_tr.select(QStringLiteral("select unitcode, item_9 from unit"), {},
                      [&](const QSqlRecord &r) {
                          ++m_storedUnits;
                          const bool hasCode = !r.isNull(0);
                          const QString code = hasCode ? r.value(0).toString() : QString();
                          if (hasCode) {
                              const QString c = code;
                              storedCodes.insert(c);
                              if (c.left(3) == m_userCode && (!anyOwn || c > maxOwn)) {
                                  maxOwn = c;
                                  anyOwn = true;
                              }
                              const QString prefix = c.left(7);
                              const QString sub = c.mid(7, 2);
                              auto it = m_subCounters.find(prefix);
                              if (it == m_subCounters.end())
                                  m_subCounters.emplace(prefix, sub);
                              else if (sub > it->second)
                                  it->second = sub;
                          }
                          // A nameless institution is no one's namesake.
                          if (const QString name = trimBlanks(r.value(1).toString()); !name.isEmpty())
                              byName[name].append(code);
                          return true;
                      }),
          m_tr, QStringLiteral("读取已登记的机构单位"));

    m_merged = m_storedUnits > 0 || m_ifchange;
    if (!m_merged) {
        // An empty register receiving the own unit's package keeps the
        // package's codes; only a code given twice is refused.
        m_subCounters.clear();
        QSet<QString> seen;
        for (long row = 1; row <= n; ++row) {
            const QString code = units.GetItemString(row, cCode);
            if (!code.isEmpty() && seen.contains(code))
                throw Failure(QStringLiteral("上报包中有两个单位的代码都是%1，单位代码不能重复").arg(code));
            seen.insert(code);
        }
        m_out.institutions = n;
        return;
    }

    auto setText = [&](long row, int col, const QString &v) {
        if (units.SetItem(row, col, v) != 1)
            fail(QStringLiteral("为第%1个机构单位编码").arg(row), units.lastError());
    };
    auto noteNew = [&](long row, const QString &code) {
        if (code.isEmpty())
            return;
        auto it = m_rowOfPackageCode.find(code);
        if (it == m_rowOfPackageCode.end() || row < *it)
            m_rowOfPackageCode.insert(code, row);
    };

    // Pass 1: a package institution of a stored institution's name takes
    // that one's code and replaces it with its experts.
    for (long row = 1; row <= n; ++row) {
        const QString key = trimBlanks(units.GetItemString(row, cName));
        if (key.isEmpty())
            continue;
        auto it = byName.find(key);
        if (it == byName.end() || it->isEmpty())
            continue;
        if (it->size() > 1)
            throw Failure(QStringLiteral("单位表中有%1个名称为“%2”的单位（代码%3），无法确定用哪一个")
                              .arg(it->size())
                              .arg(key, it->join(QStringLiteral("、"))));
        const QString stored = it->front();
        const QString packageCode = trimBlanks(units.GetItemString(row, cCode));
        setText(row, cCode, stored);
        setText(row, cNew, packageCode);
        setText(row, cBz, QStringLiteral("*"));
        noteNew(row, packageCode);
        m_replaced << stored;
        ++m_out.institutionsReplaced;
        storedCodes.remove(stored);
        byName.erase(it);
    }

    // Pass 2: new institutions continue the own unit's serials.
    long serial = -1;
    for (long row = 1; row <= n; ++row) {
        if (units.GetItemString(row, cBz) == u"*" || units.GetItemString(row, cLevel) != u"1")
            continue;
        if (serial < 0) {
            serial = 0;
            if (anyOwn) {
                const QString s = maxOwn.mid(3, 4);
                if (!isDigits(s, 4))
                    throw Failure(QStringLiteral("单位表中的单位代码%1的机构序号“%2”不是四位数字，无法接着编码")
                                      .arg(maxOwn, s));
                serial = s.toLong();
            }
        }
        if (++serial > 9999)
            throw Failure(QStringLiteral("单位代码%1的机构序号已用到9999，无法再为“%2”编码")
                              .arg(m_userCode, units.GetItemString(row, cName)));
        const QString packageCode = units.GetItemString(row, cCode);
        setText(row, cNew, packageCode);
        noteNew(row, packageCode);
        setText(row, cCode, m_userCode + digits(serial, 4) + QStringLiteral("000"));
        ++m_out.institutionsRecoded;
    }

    // Pass 3: new sub-units continue their parent's sub-unit serials.
    for (long row = 1; row <= n; ++row) {
        if (units.GetItemString(row, cBz) == u"*" || units.GetItemString(row, cLevel) != u"2")
            continue;
        const QString packageCode = units.GetItemString(row, cCode);
        if (packageCode.isEmpty())
            continue;
        const auto parent = m_rowOfPackageCode.constFind(packageCode.left(7) + QStringLiteral("000"));
        if (parent == m_rowOfPackageCode.constEnd())
            continue;   // no parent in the package: the package code stays
        const QString prefix = trimBlanks(units.GetItemString(*parent, cCode)).left(7);
        auto counter = m_subCounters.find(prefix);
        long last = 0;
        if (counter != m_subCounters.end()) {
            if (!isDigits(counter->second, 2))
                throw Failure(QStringLiteral("单位表中代码以%1开头的下级单位序号“%2”不是两位数字，无法接着编码")
                                  .arg(prefix, counter->second));
            last = counter->second.toLong();
        }
        if (++last > 99)
            throw Failure(QStringLiteral("代码以%1开头的下级单位序号已用到99，无法再为“%2”编码")
                              .arg(prefix, units.GetItemString(row, cName)));
        m_subCounters[prefix] = digits(last, 2);
        setText(row, cNew, packageCode);
        noteNew(row, packageCode);
        setText(row, cCode, prefix + digits(last, 2) + QStringLiteral("0"));
        ++m_out.institutionsRecoded;
    }

    // The primary key is the last guard: a code that stays in the register
    // or is given twice is never stored a second time.
    QSet<QString> issued;
    for (long row = 1; row <= n; ++row) {
        const QString code = units.GetItemString(row, cCode);
        if (code.isEmpty())
            continue;
        if (storedCodes.contains(code) || issued.contains(code))
            throw Failure(QStringLiteral("单位“%1”的代码%2与%3的单位重复")
                              .arg(units.GetItemString(row, cName), code,
                                   storedCodes.contains(code) ? QStringLiteral("单位表中已有") : QStringLiteral("上报包中另一个")));
        issued.insert(code);
    }
    m_out.institutions = n;
}

void Save::writeInstitutions() {
    if (!m_replaced.isEmpty()) {
        // The replaced institutions go with their experts, in one statement each.
        std::vector<AchievementKey> codes;
        codes.reserve(static_cast<size_t>(m_replaced.size()));
        for (const QString &code : std::as_const(m_replaced))
            codes.push_back({code, QStringLiteral("")});
        QString why;
        if (!loadKeyTable(m_tr, kReplacedCodes, codes, &why))
            fail(QStringLiteral("删除被上报包替换的机构单位"), why);
        KeyTableGuard guard{m_tr, kReplacedCodes};
        const QString in = QStringLiteral(" where unitcode in (select item_4 from %1)").arg(kReplacedCodes);
        check(m_tr.exec(QStringLiteral("delete from unit") + in), m_tr, QStringLiteral("删除被上报包替换的机构单位"));
        check(m_tr.exec(QStringLiteral("delete from unitexpert") + in), m_tr,
              QStringLiteral("删除被替换机构单位的专家"));
    }
    // The staging table holds exactly the institutions of this save.
    check(m_tr.exec(QStringLiteral("delete from unit_ready")), m_tr, QStringLiteral("准备存储机构单位"));
    writeStore(store(MemberRole::Institutions), QStringLiteral("存储机构单位"));
    const QString columns = dw::tableRef(u"unit").columnNames().join(QStringLiteral(", "));
    check(m_tr.exec(QStringLiteral("insert into unit (%1) select %1 from unit_ready").arg(columns)), m_tr,
          QStringLiteral("存储机构单位"));
}

void Save::mergeExperts() {
    if (!m_merged)
        return;
    rt::DataStore &experts = store(MemberRole::Experts);
    rt::DataStore &units = store(MemberRole::Institutions);
    const int cUnitCode = units.ColumnNumber(QStringLiteral("unitcode"));
    const int cCode = experts.ColumnNumber(QStringLiteral("unitcode"));
    const int cSeq = experts.ColumnNumber(QStringLiteral("item_187"));
    // The experts' numbers as stored, without those of the replaced
    // institutions (deleted with them).
    const QSet<QString> replaced(m_replaced.begin(), m_replaced.end());
    check(m_tr.select(QStringLiteral("select unitcode, max(item_187) from unitexpert group by unitcode"), {},
                      [&](const QSqlRecord &r) {
                          if (!r.isNull(0) && !replaced.contains(r.value(0).toString()))
                              m_expertCounters[r.value(0).toString()] = r.value(1).toLongLong();
                          return true;
                      }),
          m_tr, QStringLiteral("读取已登记的专家"));
    std::vector<long> orphans;
    for (long row = 1; row <= experts.RowCount(); ++row) {
        const QString code = experts.GetItemString(row, cCode);
        const auto found = code.isEmpty() ? m_rowOfPackageCode.constEnd() : m_rowOfPackageCode.constFind(code);
        if (found == m_rowOfPackageCode.constEnd()) {
            // Its institution is not in the package: not stored.
            orphans.push_back(row);
            continue;
        }
        const QString unitCode = units.GetItemString(*found, cUnitCode);
        const long next = ++m_expertCounters[unitCode];
        if (experts.SetItem(row, cCode, unitCode) != 1 || experts.SetItem(row, cSeq, static_cast<qlonglong>(next)) != 1)
            fail(QStringLiteral("为第%1名专家编号").arg(row), experts.lastError());
    }
    m_out.droppedExperts = static_cast<long>(orphans.size());
    if (!orphans.empty() && experts.DeleteRows(std::move(orphans)) < 0)
        fail(QStringLiteral("去掉所属机构不在上报包中的专家"), experts.lastError());
}

std::optional<QString> Save::storedMaximum(const QString &year, const QString &unit) {
    // The highest stored number of every year of the unit, read once per unit.
    auto it = m_storedMax.find(unit);
    if (it == m_storedMax.end()) {
        QHash<QString, QString> max;
        check(m_tr.select(QStringLiteral("select substr(item_4, 1, 4), max(item_4) from vemb where item_dqdm = ? "
                                         "group by substr(item_4, 1, 4)"),
                          {unit},
                          [&](const QSqlRecord &r) {
                              if (!r.isNull(0) && !r.isNull(1))
                                  max.insert(r.value(0).toString(), r.value(1).toString());
                              return true;
                          }),
              m_tr, QStringLiteral("读取已存储的成果登记号"));
        it = m_storedMax.insert(unit, max);
    }
    const auto found = it->constFind(year);
    if (found == it->constEnd())
        return std::nullopt;
    return *found;
}

long Save::storedPatentMaximum(const QString &item4, const QString &year, const QString &unit) {
    const QPair<QString, QString> key{year, unit};
    auto it = m_patentMax.find(key);
    if (it == m_patentMax.end()) {
        QHash<QString, long> max;
        check(m_tr.select(QStringLiteral("select item_4, max(item_no) from zlqk where substr(item_4, 1, 4) = ? "
                                         "and item_dqdm = ? group by item_4"),
                          {year, unit},
                          [&](const QSqlRecord &r) {
                              max.insert(r.value(0).toString(), r.value(1).toLongLong());
                              return true;
                          }),
              m_tr, QStringLiteral("读取已存储的专利"));
        it = m_patentMax.insert(key, max);
    }
    return it->value(item4, 0);
}

void Save::numberAchievements() {
    rt::DataStore &main = store(MemberRole::Main);
    rt::DataStore &patents = store(MemberRole::Patents);
    rt::DataStore &units = store(MemberRole::Institutions);
    auto col = [&](const char *name) { return main.ColumnNumber(QString::fromLatin1(name)); };
    const int c4 = col("item_4"), cd = col("item_dqdm"), c51 = col("item_51"), c52 = col("item_52"),
              c56 = col("item_56"), c511 = col("item_51_1"), c513 = col("item_51_3"), cType = col("patent_type"),
              cSjdr = col("item_sjdr"), cBelong = col("outcomebelong");
    const int cGjkjjh = col("gjkjjh"), c135 = col("gjkjjh_135"), cFl = col("gjkjjhfl"), c1241 = col("item_124_1"),
              c161 = col("item_161"), cHz = col("hzzhfs"), c33 = col("item_33"), c126 = col("item_126"),
              c140 = col("item_140");
    const int cUnitCode = units.ColumnNumber(QStringLiteral("unitcode"));

    // The patent rows of each achievement, by the key it was loaded with.
    QHash<EditKey, PatentRowFlags> patentRows;
    {
        const int ct = patents.ColumnNumber(QStringLiteral("patent_ty"));
        const int cs = patents.ColumnNumber(QStringLiteral("patent_st"));
        for (long row = 1; row <= patents.RowCount(); ++row) {
            const std::optional<EditKey> k = rowKey(patents, row);
            if (!k)
                continue;
            PatentRowFlags &f = patentRows[*k];
            const QString ty = patents.GetItemString(row, ct), st = patents.GetItemString(row, cs);
            f.type1 |= ty == u"1";
            f.type2 |= ty == u"2";
            f.type3 |= ty == u"3";
            f.status1 |= st == u"1";
            f.status2 |= st == u"2";
        }
    }

    auto set = [&](long row, int c, const QVariant &v) {
        if (main.SetItem(row, c, v) != 1)
            fail(QStringLiteral("处理第%1项成果").arg(row), main.lastError());
    };
    auto setCode = [&](long row, int c, const CodeValue &before, const CodeValue &after) {
        if (before != after)
            set(row, c, variant(after));
    };

    ChildRekeyMap rekey;
    const long n = main.RowCount();
    for (long row = 1; row <= n; ++row) {
        progress(QStringLiteral("正在处理第 %1 条成果").arg(row), row == n);
        const QString item4 = main.GetItemString(row, c4);
        const QString itemdqdm = main.GetItemString(row, cd);
        const CodeValue item51 = cell(main, row, c51), item52 = trimmed(cell(main, row, c52)),
                        item56 = cell(main, row, c56);

        // Older code values.
        // An empty field of the package is no value to the rules, as null is;
        // a value no rule changes stays as it was read.
        const ConversionRow read{packageValue(main, row, cGjkjjh), packageValue(main, row, c135),
                                 packageValue(main, row, cFl),     packageValue(main, row, c1241),
                                 packageValue(main, row, c161),    packageValue(main, row, cHz),
                                 packageValue(main, row, c33),     packageValue(main, row, c126),
                                 packageValue(main, row, c140)};
        const ConversionRow conv = convertOlderCodes(read);
        setCode(row, cGjkjjh, read.gjkjjh, conv.gjkjjh);
        setCode(row, c135, read.gjkjjh_135, conv.gjkjjh_135);
        setCode(row, cFl, read.gjkjjhfl, conv.gjkjjhfl);
        setCode(row, c1241, read.item_124_1, conv.item_124_1);
        setCode(row, c161, read.item_161, conv.item_161);
        setCode(row, cHz, read.hzzhfs, conv.hzzhfs);
        setCode(row, c33, read.item_33, conv.item_33);

        // The institution as this register now holds it.
        const CodeValue belong = packageValue(main, row, cBelong);
        if (m_merged) {
            if (belong) {
                const auto found = m_rowOfPackageCode.constFind(*belong);
                if (found != m_rowOfPackageCode.constEnd())
                    set(row, cBelong, units.GetItemString(*found, cUnitCode));
            }
        } else if (m_ifchange && belong) {
            set(row, cBelong, m_userCode + belong->mid(3, 7));
        }

        // Patent summary from the achievement's patent rows.
        const auto pr = patentRows.constFind(EditKey{item4, itemdqdm});
        if (pr != patentRows.constEnd()) {
            const CodeValue type = cell(main, row, cType), s511 = cell(main, row, c511);
            const PatentSummary sum = patentSummary(type, s511, *pr);
            setCode(row, cType, type, sum.patent_type);
            setCode(row, c511, s511, sum.item_51_1);
        }

        // The registration number: the year it was loaded with, and the next
        // sequence of its unit in that year.
        const QString year = item4.left(4);
        QString unit;
        if (m_in.dwsx == u"wcdw")
            unit = m_agency ? trimBlanks(m_in.st_wcdw) : QStringLiteral(".");
        else if (m_userCode == m_in.st_jgdm)
            unit = itemdqdm;
        else
            unit = trimBlanks(m_in.st_jgdm);
        const std::pair<QString, QString> counterKey{year, unit};
        auto counter = m_sequences.find(counterKey);
        long seq;
        if (counter == m_sequences.end()) {
            const NextSequence next = nextSequenceAfter(storedMaximum(year, unit), year, unit);
            if (!next.error.isEmpty())
                throw Failure(next.error);
            seq = next.sequence;
            m_sequences.emplace(counterKey, seq);
        } else {
            const NextSequence next = nextSequenceAfter(year + digits(counter->second, 6), year, unit);
            if (!next.error.isEmpty())
                throw Failure(next.error);
            seq = counter->second = next.sequence;
        }
        const QString newItem4 = year + digits(seq, 6);
        const QString newDqdm = m_in.userType && *m_in.userType == u"2" ? QStringLiteral(".") : unit;
        if (newItem4 != item4 || newDqdm != itemdqdm)
            ++m_out.renumbered;
        set(row, c4, newItem4);
        set(row, cSjdr, QStringLiteral("1"));
        set(row, cd, newDqdm);

        // Without a patent member the patent named in the record becomes a
        // patent row under the new number.
        if (!m_in.zlqk_exist && (is(item51, "1") || is(item51, "2")) && item56 && !item56->isEmpty()) {
            const long no = storedPatentMaximum(newItem4, year, unit) + 1;
            const long p = patents.InsertRow(0);
            if (p < 1 || patents.SetItem(p, QStringLiteral("item_4"), newItem4) != 1 ||
                patents.SetItem(p, QStringLiteral("item_dqdm"), unit) != 1 ||
                patents.SetItem(p, QStringLiteral("item_no"), static_cast<qlonglong>(no)) != 1 ||
                patents.SetItem(p, QStringLiteral("patent_no"), *item56) != 1 ||
                patents.SetItem(p, QStringLiteral("patent_name"), variant(item52)) != 1 ||
                patents.SetItem(p, QStringLiteral("patent_ty"), *item51) != 1)
                fail(QStringLiteral("为第%1项成果生成专利记录").arg(row), patents.lastError());
            set(row, c511, QStringLiteral("3"));
            set(row, c513, 1);
            if (is(item51, "2"))
                set(row, c51, QStringLiteral("1"));
        }
        // The child rows follow by the key the achievement was loaded with.
        rekey.add(EditKey{item4, itemdqdm}, EditKey{newItem4, unit});
    }
    m_out.achievements = n;

    // Child rows of no achievement are not stored; every other one takes
    // its achievement's new key.  Rows made from the records above already
    // carry theirs.
    for (size_t i = 0; i < kChildRoles.size(); ++i) {
        const MemberRole r = kChildRoles[i];
        if (r == MemberRole::Patents && !m_in.zlqk_exist)
            continue;
        rt::DataStore &child = store(r);
        const long dropped =
            deleteRowsWhere(child, [&](const std::optional<EditKey> &k) { return !k || !rekey.contains(*k); });
        if (dropped < 0)
            fail(QStringLiteral("去掉没有所属成果的附表记录"), child.lastError());
        m_out.droppedChildren[i] = dropped;
        if (rekey.apply(child) < 0)
            fail(QStringLiteral("为附表记录换上新的成果登记号"), child.lastError());
    }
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
        const rt::DataWindowDef def = dw::wholeTable(QString::fromLatin1(table));
        rt::DataStore s(def);
        s.SetTransObject(m_tr);
        rows(s);
        writeStore(s, what);
    };
    fill("cgsanf", QStringLiteral("记下成果编号"), [&](rt::DataStore &s) {
        for (const auto &[key, seq] : m_sequences) {
            const long r = s.InsertRow(0);
            s.SetItem(r, QStringLiteral("nf"), key.first);
            s.SetItem(r, QStringLiteral("dqdm"), key.second);
            s.SetItem(r, QStringLiteral("cgs"), QString::number(seq));
        }
    });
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

} // namespace

SaveOutcome saveImport(const EditArea &area, rt::Transaction &tr, const SaveInput &in, const SaveHooks &hooks) {
    Save save(area, tr, in, hooks);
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

bool noteImportSaved() {
    return rt::SetProfileString(gs_apppath + QString::fromLatin1(kIniFile), QStringLiteral("sjdr"),
                                QStringLiteral("lauto"), QStringLiteral("1")) == 1;
}

QString importNoteFailure() {
    return QStringLiteral("数据已存储，但无法在vemb10.ini中记下本次导入（sjdr的lauto）。");
}

} // namespace vemb
