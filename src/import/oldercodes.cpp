/*
 * Turns single field values, as stored or as read from a package, into the values a save can
 * write. The small helpers map a DataStore text to a CodeValue and keep null apart from "". The
 * table kConversions pairs tests with changes, and convertOlderCodes runs it from top to bottom,
 * testing the row as read and writing to a copy. nextSequenceAfter and patentSummary do not use
 * that table; the former reports a failure through its error text instead of throwing.
 */
#include "import/oldercodes.h"

#include "app/codelookup.h"
#include "import/importsave_p.h"

#include <QSet>

namespace vemb {

namespace savedetail {

// ---- values -----------------------------------------------------------------

CodeValue cell(const rt::DataStore &s, long row, int col) {
    // A null text becomes nullopt, while an empty one stays a value; packageValue differs in
    // folding both into nullopt.
    const QString v = s.GetItemString(row, col);
    if (v.isNull())
        return std::nullopt;
    return v;
}

CodeValue packageValue(const rt::DataStore &s, long row, int col) {
    const QString v = s.GetItemString(row, col);
    if (v.isEmpty())
        return std::nullopt;
    return v;
}

// nullopt becomes an invalid QVariant, which Qt's SQL classes bind as NULL; "" stays an empty
// string.
QVariant variant(const CodeValue &v) { return v ? QVariant(*v) : QVariant(); }

bool is(const CodeValue &v, const char *s) { return v && *v == QLatin1String(s); }
// Matches anywhere in the text, so "3" is found in "1;3;" without splitting the list.
bool has(const CodeValue &v, const char *s) { return v && v->contains(QLatin1String(s)); }

CodeValue trimmed(const CodeValue &v) {
    if (!v)
        return std::nullopt;
    QString t = trimBlanks(*v);
    // QString tells null from empty, so a value trimmed to nothing is returned as "" and cannot
    // later pass for a null.
    if (t.isNull())
        t = QStringLiteral("");
    return t;
}

// Accepts ASCII 0 to 9 alone, where QChar::isDigit would also take other digits such as full-width
// ones. The length must be exactly n.
bool isDigits(QStringView s, qsizetype n) {
    if (s.size() != n)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Pads with zeros on the left and does not cut: digits(42, 6) is "000042", and a value longer than
// width keeps all its digits.
QString digits(long value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

} // namespace savedetail

using namespace savedetail;

namespace {

// ---- the conversion rules -----------------------------------------------------

struct ConversionRule {
    int chain;   // rules of one chain: only the first that matches runs; 0: on its own
    bool (*test)(const ConversionRow &read);
    void (*change)(const ConversionRow &read, ConversionRow &row);
};

// hzzhfs from the codes 3, 4 and 5 of item_161, always in the order 3, 2, 1.
QString cooperationList(const CodeValue &item161) {
    // Starts as "" and not as null, so an item_161 without any of the three codes gives an empty
    // text. "5;3;" gives "3;1;".
    QString list = QStringLiteral("");
    if (has(item161, "3"))
        list = QStringLiteral("3;");
    if (has(item161, "4"))
        list += QStringLiteral("2;");
    if (has(item161, "5"))
        list += QStringLiteral("1;");
    return list;
}

// Order matters where two rules write the same field, because the later one wins. With gjkjjh "17"
// and item_140 "1", chain 1 sets gjkjjh to "99" and gjkjjhfl to "2", then chain 2 sets gjkjjh to
// "04".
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
         // The codes 01 and 02 are excluded here because the test sees gjkjjh_135 as read, not as
         // chain 1 has just filled it. Without that, a row with "01" and a null gjkjjh_135 would
         // have its gjkjjhfl "1" overwritten with "2".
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
         // Needs the whole trimmed value to be "2;" or "9;", so it cannot overlap the two item_161
         // rules above. Those two can overlap: "1;3;" is first set to "7" and then to "1".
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

// A value written by one rule cannot set off another, and fields that no matching rule writes pass
// through unchanged.
ConversionRow convertOlderCodes(const ConversionRow &read) {
    ConversionRow out = read;
    QSet<int> chainsDone;
    for (const ConversionRule &rule : kConversions) {
        // Rules of chain 0 are not entered in the set, so each of them is tested whatever matched
        // before.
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
        // The serial is the last six of ten characters: "2020000041" gives "000041" and so the
        // next sequence 42. Any other length gives an empty text, which fails the digit test
        // below. With nothing stored, numbering starts at 1.
        const QString seq = storedMax->size() == 10 ? storedMax->mid(4) : QString();
        if (!isDigits(seq, 6)) {
            out.error = QStringLiteral("已存储的成果登记号“%1”（年份%2，单位代码%3）的序号不是六位数字，无法接着编号")
                            .arg(*storedMax, year, unit);
            return out;
        }
        last = seq.toLong();
    }
    // 999998 still yields 999999; after that a seventh digit would be needed, which the
    // ten-character number has no room for.
    if (last >= 999999) {
        out.error = QStringLiteral("年份%1、单位代码%2的成果登记号序号已用到999999，无法再编号").arg(year, unit);
        return out;
    }
    out.sequence = last + 1;
    return out;
}

PatentSummary patentSummary(const CodeValue &patentType, const CodeValue &item511, const PatentRowFlags &rows) {
    // Both values start as given, and each is replaced on its own, when it is null or blank.
    PatentSummary out{patentType, item511};
    const QString types = patentType.value_or(QStringLiteral(""));
    if (trimBlanks(types).isEmpty()) {
        // type1 restarts the text, while type2 and type3 append to it. A null patent_type with
        // type1 and type3 set gives "1;3;".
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
        // With no type flag set, the value stays exactly as it came, so null is not turned into
        // "".
        if (changed)
            out.patent_type = t;
    }
    // status2 outranks status1. With neither set the result is "1", which also covers an
    // achievement without patent rows.
    if (trimBlanks(item511.value_or(QString())).isEmpty())
        out.item_51_1 = rows.status2 ? QStringLiteral("3") : rows.status1 ? QStringLiteral("2") : QStringLiteral("1");
    return out;
}

} // namespace vemb
