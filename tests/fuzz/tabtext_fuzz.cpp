// The tab-separated table reader on arbitrary bytes: it must refuse or
// accept without crashing, and what it accepts must come back unchanged
// through the writer and the reader again, and through a DataStore; the
// screen of a member that comes out of an archive judges it alike in any pieces.

#include "formats/codec.h"
#include "formats/tabtext.h"
#include "runtime/datastore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iconv.h>
#include <utility>

namespace {

const rt::TabLayout &layout() {
    static const rt::TabLayout l = {
        {QStringLiteral("code"), rt::ColType::Char, 3, 0},
        {QStringLiteral("name"), rt::ColType::Char, 40, 0},
        {QStringLiteral("text"), rt::ColType::LongVarchar, 0, 0},
        {QStringLiteral("amount"), rt::ColType::Numeric, 9, 2},
        {QStringLiteral("count"), rt::ColType::Integer, 0, 0},
        {QStringLiteral("day"), rt::ColType::Date, 0, 0},
    };
    return l;
}

const rt::DataWindowDef &definition() {
    static const rt::DataWindowDef d = [] {
        rt::DataWindowDef def;
        def.name = QStringLiteral("d_fuzz");
        def.select = QStringLiteral("select code, name, text, amount, count, day from t");
        for (const rt::TabColumn &c : layout()) {
            rt::DwColumn col;
            col.name = c.name;
            col.type = c.type;
            col.width = c.width;
            col.scale = c.scale;
            def.columns.push_back(col);
        }
        return def;
    }();
    return d;
}

bool same(const std::vector<QVariantList> &a, const std::vector<QVariantList> &b) {
    if (a.size() != b.size())
        return false;
    for (size_t r = 0; r < a.size(); ++r) {
        for (qsizetype c = 0; c < a[r].size(); ++c) {
            const QVariant &x = a[r][c];
            const QVariant &y = b[r][c];
            if (x.isValid() != y.isValid())
                return false;
            if (x.isValid() && rt::tabValueText(x, layout()[static_cast<size_t>(c)]) !=
                                   rt::tabValueText(y, layout()[static_cast<size_t>(c)]))
                return false;
        }
    }
    return true;
}

// iconv itself, as the reference of the codec's tables.
std::optional<QByteArray> viaIconv(const char *to, const char *from, const QByteArray &in, qsizetype *bad) {
    iconv_t cd = iconv_open(to, from);
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char *dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) {
        *bad = src - in.constData();
        return std::nullopt;
    }
    out.truncate(dst - out.constData());
    return out;
}

// GB18030 through iconv, with the single-byte euro of code page 936 that
// GBK writers produce.
std::optional<QByteArray> gb18030Reference(const QByteArray &bytes, qsizetype *bad) {
    QByteArray out;
    qsizetype from = 0;
    for (;;) {
        qsizetype at = -1;
        std::optional<QByteArray> part = viaIconv("UTF-16LE", "GB18030", bytes.mid(from), &at);
        if (part) {
            out += *part;
            return out;
        }
        if (static_cast<unsigned char>(bytes[from + at]) != 0x80) {
            *bad = from + at;
            return std::nullopt;
        }
        qsizetype unused = -1;
        out += *viaIconv("UTF-16LE", "GB18030", bytes.mid(from, at), &unused);
        out += QByteArray("\xAC\x20", 2);
        from += at + 1;
    }
}

void checkCodec(const QByteArray &bytes) {
    qsizetype bad = -1;
    std::optional<QByteArray> ref = gb18030Reference(bytes, &bad);
    rt::CodecError ce;
    std::optional<QString> got = rt::fromGb18030(bytes, &ce);
    if (ref.has_value() != got.has_value())
        __builtin_trap();
    if (!got) {
        if (ce.offset != bad)
            __builtin_trap();
        return;
    }
    if (QStringView(reinterpret_cast<const char16_t *>(ref->constData()), ref->size() / 2) != *got)
        __builtin_trap();
    const QByteArray utf16(reinterpret_cast<const char *>(got->utf16()), got->size() * 2);
    std::optional<QByteArray> gbk = viaIconv("GBK", "UTF-16LE", utf16, &bad);
    std::optional<QByteArray> mine = rt::toGbk(*got, &ce);
    if (gbk.has_value() != mine.has_value() || (gbk && *gbk != *mine) || (!gbk && ce.offset != bad / 2))
        __builtin_trap();
}

// The screen that judges a member while it comes out of its archive gives
// the same verdict and message however the bytes are cut into pieces.
// A layout of short texts only: its longest line is a few bytes, so that
// the screen's bound on a line's length is reached as well as its bound on
// the fields.
const rt::TabLayout &shortLayout() {
    static const rt::TabLayout l = {
        {QStringLiteral("code"), rt::ColType::Char, 3, 0},
        {QStringLiteral("name"), rt::ColType::Char, 4, 0},
    };
    return l;
}

void checkScreen(const QByteArray &bytes, const rt::TabLayout &layout) {
    const auto verdict = [&](qsizetype piece) {
        rt::TabTextScreen screen(layout, QStringLiteral("fuzz.txt"));
        QString why;
        bool ok = true;
        for (qsizetype at = 0; ok && at < bytes.size(); at += piece)
            ok = screen.feed(QByteArrayView(bytes.constData() + at, std::min(piece, bytes.size() - at)), &why);
        ok = ok && screen.finish(&why);
        return std::make_pair(ok, why);
    };
    const auto whole = verdict(std::max<qsizetype>(bytes.size(), 1));
    if (whole.first != whole.second.isEmpty())
        __builtin_trap();   // a refusal without its reason, or a reason on acceptance
    const qsizetype piece = bytes.isEmpty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 23;
    if (verdict(piece) != whole || verdict(1) != whole)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    checkCodec(bytes);
    checkScreen(bytes, layout());
    checkScreen(bytes, shortLayout());
    rt::TabTextError err;
    std::optional<rt::TabTextRows> rows = rt::readTabText(bytes, layout(), QStringLiteral("fuzz.txt"), &err);

    rt::DataStore ds(definition());
    const long imported = ds.ImportString(bytes, QStringLiteral("fuzz.txt"));
    // The reader and the store agree on what they accept.
    if (rows && !rows->rows.empty() && imported != static_cast<long>(rows->rows.size()))
        __builtin_trap();
    if (!rows && imported > 0)
        __builtin_trap();
    if (!rows) {
        if (err.message().isEmpty())
            __builtin_trap();
        return 0;
    }
    // Lines that end in an empty field of a one-field layout aside, what was
    // read is written back and read again unchanged.
    rt::TabTextError werr;
    std::optional<QByteArray> written = rt::writeTabText(rows->rows, layout(), QString(), &werr);
    if (!written)
        return 0;   // a character outside GBK (the reader takes GB18030)
    std::optional<rt::TabTextRows> again = rt::readTabText(*written, layout(), QStringLiteral("again.txt"));
    // A few GBK characters can make well-formed UTF-8 Chinese by chance
    // (E3 9E and the one-byte euro 80 read as U+3780); the reader refuses
    // such a member as UTF-8, which is its rule, not a lost value.
    if (!again && rt::utf8ChineseAt(*written) >= 0)
        return 0;
    if (!again || !same(rows->rows, again->rows))
        __builtin_trap();
    if (imported > 0) {
        QByteArray saved;
        if (ds.SaveAsText(&saved) == 1 && saved != *written)
            __builtin_trap();
    }
    return 0;
}
