#pragma once
// Report packages for the import's tests: rows of the seven members, their
// text, and zip archives of them (also with names no export writes).

#include "datawindows/definitions.h"
#include "formats/tabtext.h"
#include "import/importengine.h"
#include "runtime/tablayout.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>
#include <QVariantList>

#include <array>
#include <gtest/gtest.h>
#include <map>
#include <vector>
#include <zip.h>

namespace itest {

// A load as the import windows run it, for the tests that read its boxes:
// its question asked (asking) and its notice told (told) through the
// message box.
inline vemb::ImportEngine::LoadHooks asking(vemb::ImportEngine::LoadHooks hooks = {}) {
    hooks.confirm = [](const rt::MessageBoxCall &question) { return rt::MessageBox(question) == 1; };
    return hooks;
}
inline vemb::ImportEngine::LoadOutcome told(vemb::ImportEngine::LoadOutcome out) {
    if (!out.notice.text.isEmpty())
        rt::MessageBox(out.notice);
    return out;
}

inline const char *definitionOf(vemb::MemberRole r) {
    for (const vemb::ImportMemberSpec &m : vemb::reportImportMembers())
        if (m.role == r)
            return m.definition;
    return nullptr;
}

inline rt::TabLayout layoutOf(vemb::MemberRole r) {
    const rt::DataWindowDef &d = dw::definitionRef(QString::fromLatin1(definitionOf(r)));
    return rt::tabLayout(d, 1, r == vemb::MemberRole::Institutions ? 26 : 0);
}

// A row of nulls in the member's layout with some values set by name.
inline QVariantList row(vemb::MemberRole r, const std::map<QString, QVariant> &values) {
    const rt::TabLayout layout = layoutOf(r);
    QVariantList out;
    out.reserve(static_cast<qsizetype>(layout.size()));
    for (const rt::TabColumn &c : layout) {
        const auto it = values.find(c.name);
        out << (it == values.end() ? QVariant() : it->second);
    }
    return out;
}

inline QVariantList mainRow(const QString &item4, const QString &dqdm, const QString &name,
                            const QString &cglb = QStringLiteral("1")) {
    return row(vemb::MemberRole::Main, {{QStringLiteral("item_4"), item4},
                                        {QStringLiteral("item_dqdm"), dqdm},
                                        {QStringLiteral("item_3"), name},
                                        {QStringLiteral("item_9"), QStringLiteral("某某研究所")},
                                        {QStringLiteral("item_cglb"), cglb},
                                        {QStringLiteral("item_sjdr"), QStringLiteral("1")},
                                        {QStringLiteral("item_sjdc"), QStringLiteral("1")}});
}

// A child row of one achievement; seq is its sequence number.
inline QVariantList childRow(vemb::MemberRole r, const QString &item4, const QString &dqdm, int seq) {
    const rt::TabLayout layout = layoutOf(r);
    std::map<QString, QVariant> v{{QStringLiteral("item_4"), item4}, {QStringLiteral("item_dqdm"), dqdm}};
    v[layout[2].name] = seq;
    v[layout[3].name] = QStringLiteral("名称%1").arg(seq);
    return row(r, v);
}

inline QByteArray text(vemb::MemberRole r, const std::vector<QVariantList> &rows) {
    rt::TabTextError err;
    std::optional<QByteArray> b = rt::writeTabText(rows, layoutOf(r), QString(), &err);
    EXPECT_TRUE(b.has_value()) << qPrintable(err.message());
    return b.value_or(QByteArray());
}

// The members of a package: name -> bytes (a missing name: no member).
struct Package {
    std::vector<std::pair<QByteArray, QByteArray>> members;

    void set(const QString &name, const QByteArray &bytes) {
        for (auto &m : members)
            if (m.first == name.toUtf8()) {
                m.second = bytes;
                return;
            }
        members.emplace_back(name.toUtf8(), bytes);
    }
    void remove(const QString &name) {
        std::erase_if(members, [&](const auto &m) { return m.first == name.toUtf8(); });
    }
    // Writes the zip (names stored as given).
    bool write(const QString &path) const {
        int code = 0;
        zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!za)
            return false;
        for (const auto &[name, bytes] : members) {
            zip_source_t *src = zip_source_buffer(za, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
            if (zip_file_add(za, name.constData(), src, ZIP_FL_ENC_GUESS) < 0)
                return false;
        }
        return zip_close(za) == 0;
    }
};

// A well-formed package of n achievements of unit dqdm (numbers year +
// 000001...), each with two completing units, three completers, two
// committee members and a patent; names as the package name gives them.
inline Package samplePackage(const vemb::PackageName &name, int n, const QString &dqdm,
                             const QString &year = QStringLiteral("2025")) {
    using vemb::MemberRole;
    std::array<std::vector<QVariantList>, vemb::kMemberRoles> rows;
    for (int i = 1; i <= n; ++i) {
        const QString no = year + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        rows[0].push_back(mainRow(no, dqdm, QStringLiteral("成果%1").arg(i), QString::number(1 + i % 3)));
        for (int s = 1; s <= 2; ++s)
            rows[1].push_back(childRow(MemberRole::Units, no, dqdm, s));
        for (int s = 1; s <= 3; ++s)
            rows[2].push_back(childRow(MemberRole::Completers, no, dqdm, s));
        for (int s = 1; s <= 2; ++s)
            rows[3].push_back(childRow(MemberRole::Committee, no, dqdm, s));
        rows[4].push_back(childRow(MemberRole::Patents, no, dqdm, 1));
    }
    rows[5].push_back(row(MemberRole::Institutions, {{QStringLiteral("item_9"), QStringLiteral("某某研究所")},
                                                      {QStringLiteral("unitcode"), QStringLiteral("ABC0001000")},
                                                      {QStringLiteral("unitlevel"), QStringLiteral("1")},
                                                      {QStringLiteral("endlevel"), 1}}));
    rows[6].push_back(row(MemberRole::Experts, {{QStringLiteral("unitcode"), QStringLiteral("ABC0001000")},
                                                 {QStringLiteral("item_187"), 1},
                                                 {QStringLiteral("item_180"), QStringLiteral("王专家")}}));
    Package p;
    for (int r = 0; r < vemb::kMemberRoles; ++r)
        p.set(vemb::importMemberName(static_cast<MemberRole>(r), name), text(static_cast<MemberRole>(r), rows[r]));
    return p;
}

} // namespace itest
