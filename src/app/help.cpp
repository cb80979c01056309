/*
 * Reads and stores the title and help text of a window in window_h_t, and computes the layout of
 * the help editor. The two readers run the same query, one filling the globals v_title and v_help,
 * the other returning an entry. Saving checks the input first, then looks for the row and writes
 * it under one lock, so that the choice between insert and update still holds at commit.
 */
#include "app/help.h"

#include "datawindows/schema.h"
#include "app/appcontext.h"
#include "formats/codec.h"
#include "runtime/writelock.h"

#include <algorithm>

namespace vemb {

void f_open_title(const QString &windowName, rt::Transaction &tr) {
    v_title.clear();
    v_help.clear();
    QVariantList row;
    if (tr.selectRow(QStringLiteral("select title, help from window_h_t where windowname = ?"), {windowName}, &row) ==
            rt::Transaction::Found::One &&
        row.size() == 2) {
        v_title = row[0].toString();
        v_help = row[1].toString();
    }
}

std::optional<HelpEntry> loadHelpEntry(const QString &windowName, rt::Transaction &tr) {
    QVariantList row;
    if (tr.selectRow(QStringLiteral("select title, help from window_h_t where windowname = ?"), {windowName}, &row) !=
            rt::Transaction::Found::One ||
        row.size() != 2)
        return std::nullopt;
    return HelpEntry{row[0].toString(), row[1].toString()};
}

HelpSaveOutcome saveHelpEntry(const QString &windowName, const QString &title, const QString &help,
                              rt::Transaction &tr) {
    const QString name = windowName.trimmed();
    if (name.isEmpty())
        return {HelpSaveResult::Refused, QStringLiteral("请输入窗口名！")};
    const dw::TableDef &t = dw::tableRef(u"window_h_t");
    for (const auto &[column, value] : {std::pair{"windowname", name}, std::pair{"title", title}}) {
        const dw::ColumnDef *c = t.column(QString::fromLatin1(column));
        // Widths are compared in GBK bytes, not characters: a Chinese character counts as two, so
        // five of them need a width of 10. A column that is absent from the registry or not of
        // type Char passes unchecked.
        if (c && c->type == dw::ColType::Char && rt::gbkLength(value) > c->width)
            return {HelpSaveResult::Refused,
                    QStringLiteral("%1不能超过%2个字节！").arg(c->qlabel()).arg(c->width)};
    }

    auto failed = [&] {
        return HelpSaveOutcome{HelpSaveResult::Failed, QStringLiteral("帮助信息存储失败：\n%1").arg(tr.SQLErrText)};
    };
    rt::LockedScope scope(tr, {QStringLiteral("window_h_t")});
    if (!scope.ok())
        return failed();
    auto found = tr.selectRow(QStringLiteral("select windowname from window_h_t where windowname = ?"), {name});
    // Stays false when the lookup fails or finds several rows, so both cases end in the rollback
    // below with nothing written.
    bool ok = false;
    HelpSaveResult result = HelpSaveResult::Failed;
    if (found == rt::Transaction::Found::None) {
        ok = tr.exec(QStringLiteral("insert into window_h_t (windowname, title, help) values (?, ?, ?)"),
                     {name, title, help});
        result = HelpSaveResult::Inserted;
    } else if (found == rt::Transaction::Found::One) {
        ok = tr.exec(QStringLiteral("update window_h_t set title = ?, help = ? where windowname = ?"),
                     {title, help, name});
        result = HelpSaveResult::Updated;
    }
    if (!ok) {
        // The message is built before the rollback because it reads SQLErrText, which a further
        // database call could replace.
        HelpSaveOutcome out = failed();
        scope.rollback();
        return out;
    }
    if (!scope.commit())
        return failed();
    return {result, result == HelpSaveResult::Inserted ? QStringLiteral("已新增窗口 %1 的帮助信息。").arg(name)
                                                       : QStringLiteral("已更新窗口 %1 的帮助信息。").arg(name)};
}

HelpInputGeometry helpInputGeometry(int w, int h) {
    constexpr int mleX = 73, mleY = 364, buttonW = 293, buttonH = 100;
    HelpInputGeometry g;
    g.mle_help = QRect(mleX, mleY, std::max(0, w - mleX - 75), std::max(0, h - mleY - 200));
    // A third of the free width lies left of the buttons. For w = 1000 and h = 800, cb_print
    // starts at 235 and cb_close at 563, both at y = 650, and the text field is 852 by 236, ending
    // 50 units above them.
    const int printX = static_cast<int>((w - buttonW) / 3.0);
    g.cb_print = QRect(printX, h - 150, buttonW, buttonH);
    g.cb_close = QRect(printX + buttonW + 35, h - 150, buttonW, buttonH);
    return g;
}

} // namespace vemb
