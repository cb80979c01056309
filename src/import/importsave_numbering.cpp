// The numbering of the save: every achievement's older codes converted, its
// institution and patent summary brought up to date, a new registration
// number after the highest stored one of its year and unit, a patent row
// made from the record where the package has no patent member, and the
// child rows given their achievement's new key.

#include "import/importsave_p.h"

#include "app/codelookup.h"

namespace vemb::savedetail {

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
        if (m_in.source == ReportSource::CompletingUnit)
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
        const QString newDqdm = m_in.userType == UnitLevel::CompletingUnit ? QStringLiteral(".") : unit;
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

} // namespace vemb::savedetail
