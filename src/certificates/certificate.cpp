/*
 * Gathers what an achievement certificate needs and turns it into named field values for a unit or
 * for one completer. currentAchievement takes the keys from the list row, and loadContext adds the
 * issuing unit, the region, the completing units and the completers. The caller's choice of units
 * becomes fixed places through chooseUnits and slotsFor. unitCertificate or completerCertificate
 * then builds the fields, and bookmarkValues puts them in bookmark order. Missing data shows up as
 * an empty optional, a false hasRow or an empty text.
 */
#include "certificates/certificate.h"

#include "datawindows/definitions.h"
#include "runtime/datastore.h"
#include "runtime/transaction.h"

namespace vemb {
namespace {

// A singleton text of a select; nullopt when no row (or on error).
std::optional<QString> singleText(rt::Transaction &tr, const QString &sql, const QVariantList &args) {
    std::optional<QVariant> v = tr.selectValue(sql, args);
    if (!v)
        return std::nullopt;
    // A NULL column gives a null string inside a filled optional, so callers can tell a row
    // without a value from no row at all.
    return v->isNull() ? QString() : v->toString();
}

QString number(int n) { return QString::number(n); }

// The parts are plain numbers without leading zeros: 5 March 2024 gives "2024", "3" and "5".
void addDate(CertificateData &d, const QDate &today) {
    d.fields.emplace_back(QStringLiteral("year"), number(today.year()));
    d.fields.emplace_back(QStringLiteral("month"), number(today.month()));
    d.fields.emplace_back(QStringLiteral("day"), number(today.day()));
}

} // namespace

// Strips the ordinary space only; tabs and full-width blanks stay, unlike with QString::trimmed. "
// a b " has b at 2 and e at 5 and gives "a b". Null stays null, and a text of blanks becomes empty
// because the loops stop where b and e meet.
QString trimBlankEnds(const QString &s) {
    if (s.isNull())
        return s;
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

std::optional<CertAchievement> currentAchievement(const rt::DataStore &list, long curRow) {
    // Rows count from 1, so 0, the value for no current row, is refused along with anything past
    // the end.
    if (curRow < 1 || curRow > list.RowCount())
        return std::nullopt;
    CertAchievement a;
    a.item4 = list.GetItemString(curRow, QStringLiteral("item_4"));
    a.dqdm = list.GetItemString(curRow, QStringLiteral("item_dqdm"));
    a.item9 = list.GetItemString(curRow, QStringLiteral("item_9"));
    a.item3 = list.GetItemString(curRow, QStringLiteral("item_3"));
    a.item120 = list.GetItemString(curRow, QStringLiteral("item_120"));
    return a;
}

QString regionWord(rt::Transaction &tr, const QString &ownCode) {
    const QString code = ownCode.trimmed();
    // A province row settles the answer even when its name is NULL, which gives an empty word. The
    // table lsbw is asked only if the code has no province row.
    if (auto p = singleText(tr, QStringLiteral("select province_name from province where province_id = ?"), {code}))
        return p->isNull() ? QString(QStringLiteral("")) : *p;
    if (auto m = singleText(tr, QStringLiteral("select bwmc from lsbw where bwdm = ?"), {code}))
        return m->isNull() ? QString(QStringLiteral("")) : *m;
    return QStringLiteral("");
}

CertificateContext loadContext(rt::Transaction &tr, const std::optional<CertAchievement> &achievement) {
    CertificateContext ctx;
    ctx.unitname = QStringLiteral("");
    ctx.cityname = QStringLiteral("");
    if (!achievement)
        return ctx;
    ctx.achievement = achievement;
    const CertAchievement &a = *achievement;

    QString ownCode = QStringLiteral("");
    QVariantList row;
    // Anything but None is accepted, and the size check protects the two column reads. Without a
    // row, the unit name and the code stay empty.
    if (tr.selectRow(QStringLiteral("select unit_code, unit_name from userid"), {}, &row) != rt::Transaction::Found::None &&
        row.size() == 2) {
        ownCode = row[0].toString();
        ctx.unitname = row[1].isNull() ? QStringLiteral("") : row[1].toString();
    }
    ctx.cityname = regionWord(tr, ownCode);

    rt::DataStore units(dw::definitionRef(u"d_cgzs_wcdw"));
    units.SetTransObject(tr);
    units.Retrieve(a.item4, a.dqdm);
    // Each unit once: the first completing unit is often among the
    // achievement's completing-unit rows as well.  Names are compared
    // without the blanks at their ends (char columns may come back padded);
    // a row without a name names no unit.
    QStringList seen;
    auto add = [&](const QString &name) {
        const QString key = trimBlankEnds(name);
        if (seen.contains(key))
            return;
        seen << key;
        ctx.units << name;
    };
    // The first completing unit leads the list even when it is blank, and its key is noted before
    // the rows are read. With "A" here and rows "A  ", "B", "" and "B", the units are "A" and "B".
    ctx.units << a.item9;
    seen << trimBlankEnds(a.item9);
    for (long r = 1; r <= units.RowCount(); ++r) {
        const QString name = units.GetItemString(r, QStringLiteral("item_170"));
        if (!trimBlankEnds(name).isEmpty())
            add(name);
    }

    rt::DataStore people(dw::definitionRef(u"d_cgzs_wcr"));
    people.SetTransObject(tr);
    people.Retrieve(a.item4, a.dqdm);
    for (long r = 1; r <= people.RowCount(); ++r) {
        Completer c;
        c.name = people.GetItemString(r, QStringLiteral("item_180"));
        // A completer without a number gets 0, and completerCertificate later looks the row up
        // with that 0.
        c.seq = static_cast<int>(people.GetItemNumber(r, QStringLiteral("item_187")).value_or(0));
        c.workUnit = people.GetItemString(r, QStringLiteral("item_185"));
        ctx.completers.push_back(std::move(c));
    }
    return ctx;
}

UnitChoice chooseUnits(const QStringList &items, const std::vector<bool> &selected) {
    UnitChoice c;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // An item without a flag of its own counts as not selected, so a shorter flag list is
        // allowed. Items A, B, C with flags true, false, true give the text "A;C" and the chosen
        // list A, C.
        if (static_cast<size_t>(i) >= selected.size() || !selected[static_cast<size_t>(i)])
            continue;
        const QString &t = items[i];
        c.text = c.text.isEmpty() ? t : c.text + u';' + t;
        c.chosen << t;
    }
    return c;
}

UnitSlots noUnitSlots(const QString &item9) {
    UnitSlots s;
    s.fill(QStringLiteral(""));
    s[0] = item9;
    return s;
}

UnitSlots chosenUnitSlots(const QStringList &chosen) {
    UnitSlots s;
    s.fill(QStringLiteral(""));
    // Choices beyond kUnitSlots are dropped, and places without a choice keep the empty text from
    // fill.
    for (int i = 0; i < kUnitSlots && i < chosen.size(); ++i)
        s[static_cast<size_t>(i)] = chosen[i];
    return s;
}

UnitSlots slotsFor(const UnitChoice &choice, const QString &item9) {
    // The joined text decides, not the number of choices: a single chosen item with an empty name
    // also falls back to item9.
    return choice.text.isEmpty() ? noUnitSlots(item9) : chosenUnitSlots(choice.chosen);
}

// The first field of that name wins. A missing field and a field holding null both give a null
// string; has tells them apart.
QString CertificateData::value(const QString &name) const {
    for (const auto &[n, v] : fields)
        if (n == name)
            return v;
    return QString();
}

bool CertificateData::has(const QString &name) const {
    for (const auto &f : fields)
        if (f.first == name)
            return true;
    return false;
}

CertificateData unitCertificate(rt::Transaction &tr, const CertificateContext &ctx, const UnitSlots &places,
                                const QDate &today) {
    CertificateData d;
    d.kind = CertificateKind::Unit;
    if (!ctx.achievement)
        return d;
    rt::DataStore row(dw::definitionRef(u"d_cgzs1_a"));
    row.SetTransObject(tr);
    // Below 1 covers both no row and a negative error result; the certificate then has its kind
    // but no fields, and hasRow stays false.
    if (row.Retrieve(ctx.achievement->item4, ctx.achievement->dqdm) < 1)
        return d;
    d.hasRow = true;
    const QString item120 = row.GetItemString(1, QStringLiteral("item_120"));
    const QString item3 = row.GetItemString(1, QStringLiteral("item_3"));
    d.fields.emplace_back(QStringLiteral("vtitle"), QStringLiteral("　　经审查核实“") + item3 + QStringLiteral("”") +
                                                        QStringLiteral("被确认为") + ctx.cityname +
                                                        QStringLiteral("科学技术成果，特发此证。"));
    // Only a null number is replaced; an empty one is kept as it is.
    d.fields.emplace_back(QStringLiteral("vitem_120"), item120.isNull() ? kNoRegistrationNumber : item120);
    // Place 0 becomes wcdw1, place 1 wcdw2 and so on; these names have to agree with the list in
    // bookmarkNames.
    for (int i = 0; i < kUnitSlots; ++i)
        d.fields.emplace_back(QStringLiteral("wcdw%1").arg(i + 1), places[static_cast<size_t>(i)]);
    d.fields.emplace_back(QStringLiteral("fzjg"), ctx.unitname);
    addDate(d, today);
    return d;
}

CertificateData completerCertificate(rt::Transaction &tr, const CertificateContext &ctx,
                                     std::optional<size_t> index, const QDate &today) {
    CertificateData d;
    d.kind = CertificateKind::Completer;
    // Checked before the index is used: a context without completers refuses even index 0.
    if (!ctx.achievement || !index || *index >= ctx.completers.size())
        return d;
    const CertAchievement &a = *ctx.achievement;
    const Completer &c = ctx.completers[*index];
    rt::DataStore row(dw::definitionRef(u"d_cgzs2"));
    row.SetTransObject(tr);
    if (row.Retrieve(a.item4, a.dqdm, c.seq) < 1)
        return d;
    d.hasRow = true;
    const QString name = trimBlankEnds(c.name);
    d.fields.emplace_back(QStringLiteral("vitem_180"), name);
    d.fields.emplace_back(QStringLiteral("vcity"), trimBlankEnds(ctx.cityname));
    d.fields.emplace_back(QStringLiteral("vitem_120"), a.item120.isNull() ? kNoRegistrationNumber : a.item120);
    d.fields.emplace_back(QStringLiteral("vitem_3"), a.item3);
    d.fields.emplace_back(QStringLiteral("item_185"), row.GetItemString(1, QStringLiteral("item_185")));
    d.fields.emplace_back(QStringLiteral("pitem_180"), name);
    d.fields.emplace_back(QStringLiteral("vitem_187"), number(c.seq));
    // The total of completers, beside the person's own number: number 2 among 5 gives "2" in
    // vitem_187 and "5" here.
    d.fields.emplace_back(QStringLiteral("vmax"), number(static_cast<int>(ctx.completers.size())));
    d.fields.emplace_back(QStringLiteral("vfzjg"), ctx.unitname);
    addDate(d, today);
    // Not among the bookmark names, so it can be read through value but does not appear in
    // bookmarkValues.
    d.fields.emplace_back(QStringLiteral("compute_1"), a.item9);
    return d;
}

// The order here is the order of the output, and each name must be spelled as in the certificate
// methods, or its bookmark comes out empty.
QStringList bookmarkNames(CertificateKind kind) {
    if (kind == CertificateKind::Unit)
        return {QStringLiteral("vtitle"), QStringLiteral("vitem_120"), QStringLiteral("wcdw1"), QStringLiteral("wcdw2"), QStringLiteral("wcdw3"), QStringLiteral("wcdw4"),
                QStringLiteral("wcdw5"),  QStringLiteral("wcdw6"),     QStringLiteral("fzjg"),  QStringLiteral("year"),  QStringLiteral("month"), QStringLiteral("day")};
    return {QStringLiteral("vitem_180"), QStringLiteral("vcity"),     QStringLiteral("vitem_120"), QStringLiteral("vitem_3"), QStringLiteral("item_185"), QStringLiteral("pitem_180"),
            QStringLiteral("vitem_187"), QStringLiteral("vmax"),      QStringLiteral("vfzjg"),     QStringLiteral("year"),    QStringLiteral("month"),    QStringLiteral("day")};
}

std::vector<std::pair<QString, QString>> bookmarkValues(const CertificateData &data) {
    std::vector<std::pair<QString, QString>> out;
    for (const QString &name : bookmarkNames(data.kind)) {
        const QString v = trimBlankEnds(data.value(name));
        // Every bookmark gets an entry, with null turned into an empty text, so a certificate
        // without a row still yields the full list of names.
        out.emplace_back(name, v.isNull() ? QStringLiteral("") : v);
    }
    return out;
}

} // namespace vemb
