#include "units/selectunit.h"

#include "datawindows/definitions.h"
#include "runtime/pointer.h"

namespace vemb {

str_multifl stockInstitutionLists(const QString &label) {
    return {label, QStringLiteral("d_unitlist"), QStringLiteral("d_unitlist_2")};
}

InstitutionLists::InstitutionLists(const str_multifl &parm, rt::Transaction &tr) {
    const QString names[2] = {parm.fl1_dwname, parm.fl2_dwname};
    for (int i = 0; i < 2; ++i) {
        if (const rt::DataWindowDef *d = dw::definition(names[i])) {
            m_lists[i] = std::make_unique<rt::DataStore>(*d);
            m_lists[i]->SetTransObject(tr);
        }
    }
}

rt::DataStore *InstitutionLists::list(int level) {
    if (level < 2 || level > 3)
        return nullptr;
    return m_lists[level - 2].get();
}

QString InstitutionLists::belowArgument(const QString &code) { return code.trimmed().left(7); }

std::optional<std::vector<InstitutionItem>> InstitutionLists::children(int level, const QString &code) {
    rt::HourglassGuard hourglass;
    rt::DataStore *s = list(level + 1);
    if (!s)
        return std::nullopt;
    s->Reset();
    const long n = level == 1 ? s->Retrieve() : s->Retrieve(belowArgument(code));
    if (n < 0)
        return std::nullopt;
    std::vector<InstitutionItem> out;
    out.reserve(static_cast<size_t>(n));
    const bool hasEnd = s->ColumnNumber(QStringLiteral("endlevel")) > 0;
    for (long r = 1; r <= n; ++r) {
        InstitutionItem it;
        it.text = s->GetItemString(r, QStringLiteral("item_9"));
        it.code = s->GetItemString(r, QStringLiteral("unitcode")).trimmed();
        // endlevel 1 marks an item with institutions below it, on either
        // level.  No list lies below the third level: expanding such an item
        // finds no children.
        it.expandable = hasEnd && s->GetItemNumber(r, QStringLiteral("endlevel")) == 1.0;
        out.push_back(std::move(it));
    }
    return out;
}

std::optional<QString> searchPattern(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return QStringLiteral("%") + rt::escapeLike(t) + QStringLiteral("%");
}

QString pickerTitle(const QString &label) { return QStringLiteral("请选择") + label + QStringLiteral(":"); }

} // namespace vemb
