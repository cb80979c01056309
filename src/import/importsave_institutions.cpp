// The institution and expert merge of the save: the package's institutions
// given codes of this register (or kept, for an empty register receiving
// the own unit's package), the replaced ones deleted with their experts,
// and the experts numbered under their institutions' new codes.

#include "import/importsave_p.h"

#include "app/codelookup.h"
#include "datawindows/schema.h"
#include "shared/packagebuilder.h"

#include <QSet>

#include <vector>

namespace vemb::savedetail {
namespace {

const QString kReplacedCodes = QStringLiteral("vemb10_replaced_units");

} // namespace

// Reads the register once, then works in memory on the package's rows. A code has ten characters:
// own unit code 3, institution serial 4, sub-unit serial 2 and a closing 0, so 1100012030 is
// sub-unit 03 of institution 0012 under 110. The passes must keep their order: the first marks its
// rows with * in bz so that the others skip them, and the third needs the parents' codes from the
// first two.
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
    // Codes that will still be in the register after the replacements: pass 1 takes out those it
    // reuses, and the check at the end compares against the rest.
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
                              // Compared as text, which agrees with numeric order for digits of
                              // equal width. Sub-unit codes may win too, since pass 2 takes only
                              // the four-digit serial out of the highest code.
                              if (c.left(3) == m_userCode && (!anyOwn || c > maxOwn)) {
                                  maxOwn = c;
                                  anyOwn = true;
                              }
                              // 1100012030 gives prefix 1100012 and serial 03. An institution's
                              // own code ends in 000 and gives 00, so its first sub-unit becomes
                              // 01.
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

    // False only when the register is empty and the package needs no change of unit. A package for
    // another unit is recoded even into an empty register, with serials starting from 1.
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
        // m_replaced and m_rowOfPackageCode stay empty on this path, so writeInstitutions deletes
        // no replaced institution and mergeExperts leaves the experts' codes and numbers as
        // loaded.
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
        // If two rows share a package code, the lower row wins whichever pass reaches it first;
        // experts and achievements with that code then follow that row.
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
        // With two stored institutions of one name there is no telling whose code and experts to
        // replace, so the save stops. Name and codes go into the text in one arg call, so a
        // percent sign in the name is not taken for a place marker.
        if (it->size() > 1)
            throw Failure(QStringLiteral("单位表中有%1个名称为“%2”的单位（代码%3），无法确定用哪一个")
                              .arg(it->size())
                              .arg(key, it->join(QStringLiteral("、"))));
        const QString stored = it->front();
        // Read before setText overwrites the column: a package row 3200005000 matching stored
        // 1100012000 ends with the latter in unitcode and the former in unitcodenew.
        const QString packageCode = trimBlanks(units.GetItemString(row, cCode));
        setText(row, cCode, stored);
        setText(row, cNew, packageCode);
        setText(row, cBz, QStringLiteral("*"));
        noteNew(row, packageCode);
        m_replaced << stored;
        ++m_out.institutionsReplaced;
        storedCodes.remove(stored);
        // A stored code can be taken over once. A second package row of the same name finds no
        // match here and is left to the passes for new units.
        byName.erase(it);
    }

    // Pass 2: new institutions continue the own unit's serials.
    long serial = -1;
    for (long row = 1; row <= n; ++row) {
        if (units.GetItemString(row, cBz) == u"*" || units.GetItemString(row, cLevel) != u"1")
            continue;
        // Parsed at the first new institution, so a malformed highest code stops only a save that
        // needs a serial. With 1100012030 as the highest, serial becomes 12 and the next code is
        // 1100013000; with no own code stored it is 1100001000.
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
        // Package sub-unit 3200005020 looks for parent 3200005000. If the parent was recoded to
        // 1100013000, the first sub-unit becomes 1100013010; if it took over 1100012000, whose
        // highest stored serial is 03, the next is 1100012040.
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
        // Raised at once so that the parent's next sub-unit gets the following serial;
        // writeCounters stores the final value.
        m_subCounters[prefix] = digits(last, 2);
        setText(row, cNew, packageCode);
        noteNew(row, packageCode);
        setText(row, cCode, prefix + digits(last, 2) + QStringLiteral("0"));
        ++m_out.institutionsRecoded;
    }

    // The primary key is the last guard: a code that stays in the register
    // or is given twice is never stored a second time.
    QSet<QString> issued;
    // Catches, for instance, a sub-unit that kept its package code in pass 3 when the register
    // already has that code. Empty codes are not compared.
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

// The deletes must come before the insert, because a replacing institution carries the code of the
// row it replaces.
void Save::writeInstitutions() {
    if (!m_replaced.isEmpty()) {
        // The replaced institutions go with their experts, in one statement each.
        std::vector<AchievementKey> codes;
        // loadKeyTable takes two-part keys. The unit code goes into the first part, which the
        // query below reads as item_4; the second part plays no role in it.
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
    // Naming the columns of unit on both sides makes the copy independent of the two tables'
    // column order, and a column found only in unit_ready is not carried over.
    const QString columns = dw::tableRef(u"unit").columnNames().join(QStringLiteral(", "));
    check(m_tr.exec(QStringLiteral("insert into unit (%1) select %1 from unit_ready").arg(columns)), m_tr,
          QStringLiteral("存储机构单位"));
}

// Needs mergeInstitutions first: m_rowOfPackageCode leads from an expert's package code to the
// institution's row, and that row holds the new code. Numbers then run on per institution in row
// order.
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
    // Collected here and deleted after the loop, as a deletion inside it would shift the rows
    // still to come.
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
        // An institution not yet in the map starts at 0, so three experts of a newly coded one get
        // 1, 2 and 3. writeCounters later stores the value reached.
        const long next = ++m_expertCounters[unitCode];
        if (experts.SetItem(row, cCode, unitCode) != 1 || experts.SetItem(row, cSeq, static_cast<qlonglong>(next)) != 1)
            fail(QStringLiteral("为第%1名专家编号").arg(row), experts.lastError());
    }
    // Counted before the list is moved into DeleteRows, after which its size can no longer be
    // relied on.
    m_out.droppedExperts = static_cast<long>(orphans.size());
    if (!orphans.empty() && experts.DeleteRows(std::move(orphans)) < 0)
        fail(QStringLiteral("去掉所属机构不在上报包中的专家"), experts.lastError());
}

} // namespace vemb::savedetail
