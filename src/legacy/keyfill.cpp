/*
 * Turns the numeric rept_cgid of the rows in a data store into zero-padded text keys in vembid.
 * fillKeys works in two passes: the first has keyOf convert the values and collects the keys in
 * memory, returning at the first refused or repeated one, and the second writes them into the
 * store. Nothing here sends the changed rows to the database; that is left to the caller.
 */
#include "legacy/keyfill.h"

#include "datawindows/definitions.h"

#include <QHash>

#include <cmath>

namespace vemb {

const rt::DataWindowDef &keyFillList() {
    static const rt::DataWindowDef def = [] {
        rt::DataWindowDef d = dw::wholeTable(u"vemb_gmjj");
        d.name = QStringLiteral("d_vemb_gmjj");
        d.select += QStringLiteral(" order by gmjj_no");
        return d;
    }();
    return def;
}

std::optional<QString> keyOf(double value, QString *why) {
    // Beyond 2^53 a stored number no longer holds every whole number, so
    // the key written from it would not be the number that was meant.
    constexpr double kExact = 9007199254740992.0;
    // The isfinite test is needed because infinity equals its own floor and would pass as a whole
    // number.
    if (!std::isfinite(value) || value != std::floor(value)) {
        *why = QStringLiteral("不是整数");
        return std::nullopt;
    }
    if (value < 0 || value >= 1e20) {
        *why = QStringLiteral("不在0到10^20之间");
        return std::nullopt;
    }
    // Whole numbers above 2^53 but below 10^20 end here: 1e16 would fit the twenty digits, yet is
    // refused.
    if (value > kExact) {
        *why = QStringLiteral("太大，无法精确转换为登记键值");
        return std::nullopt;
    }
    // The cast is exact, as only whole numbers from 0 to 2^53 get this far. 42 becomes
    // "00000000000000000042".
    return QStringLiteral("%1").arg(static_cast<qulonglong>(value), 20, 10, QChar(u'0'));
}

KeyFillResult fillKeys(rt::DataStore &store) {
    KeyFillResult r;
    const int src = store.ColumnNumber(QStringLiteral("rept_cgid"));
    const int dst = store.ColumnNumber(QStringLiteral("vembid"));
    std::vector<std::optional<QString>> keys;
    keys.reserve(static_cast<size_t>(store.RowCount()));
    QHash<QString, long> seen;
    for (long row = 1; row <= store.RowCount(); ++row) {
        if (store.IsNull(row, src)) {
            // The empty entry keeps keys[row - 1] in step with its row. Null rows skip the
            // duplicate check, so several rows may have a null key.
            keys.emplace_back();
            continue;
        }
        const std::optional<double> v = store.GetItemNumber(row, src);
        QString why;
        // When the item gives no number, keyOf is not called and why stays empty, which selects
        // the "不是数字" text below.
        std::optional<QString> key = v ? keyOf(*v, &why) : std::nullopt;
        if (!key) {
            r.error = QStringLiteral("第%1行的rept_cgid（%2）%3，未填写任何键值")
                          .arg(row)
                          .arg(store.GetItemString(row, src), why.isEmpty() ? QStringLiteral("不是数字") : why);
            return r;
        }
        if (const auto it = seen.constFind(*key); it != seen.constEnd()) {
            r.error = QStringLiteral("第%1行与第%2行的rept_cgid相同（%3），键值将重复，未填写任何键值")
                          .arg(*it)
                          .arg(row)
                          .arg(store.GetItemString(row, src));
            return r;
        }
        seen.insert(*key, row);
        keys.push_back(std::move(key));
    }
    for (long row = 1; row <= store.RowCount(); ++row) {
        const std::optional<QString> &key = keys[static_cast<size_t>(row - 1)];
        const bool wasNull = store.IsNull(row, dst);
        const QString before = store.GetItemString(row, dst);
        if (store.SetItem(row, dst, key ? QVariant(*key) : QVariant()) != 1) {
            r.error = store.lastError();
            return r;
        }
        // A row counts when a key replaces a null or a different text, or when a null replaces a
        // value; rewriting the same key does not count.
        if (key ? (wasNull || before != *key) : !wasNull)
            ++r.changed;
    }
    r.ok = true;
    return r;
}

} // namespace vemb
