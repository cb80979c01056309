#include "formats/codec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace rt {
namespace {

// One iconv descriptor per direction and thread; iconv_open is not cheap and
// the codec sits on the hot path of every package member.
class Iconv {
public:
    Iconv(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);   // reset shift state
        return m_cd;
    }

private:
    iconv_t m_cd;
};

// The program's strings are UTF-16 in host order; going through iconv
// straight from and to UTF-16 saves a UTF-8 copy on every value.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the codec converts from and to UTF-16LE");

Iconv &gb18030ToUtf16() {
    thread_local Iconv cd("UTF-16LE", "GB18030");
    return cd;
}
Iconv &utf16ToGb18030() {
    thread_local Iconv cd("GB18030", "UTF-16LE");
    return cd;
}

// Runs iconv over the whole input, appending to out from byte `used` on.
// Returns false at the first invalid or incomplete sequence, with its
// offset (in input bytes) in badOffset; out is then cut back to `used`.
bool convert(Iconv &cd, const char *in, size_t inSize, QByteArray &out, qsizetype used,
             qsizetype &badOffset) {
    if (!cd.valid()) {
        badOffset = 0;
        return false;
    }
    iconv_t h = cd.get();
    const qsizetype start = used;
    if (out.size() < used + static_cast<qsizetype>(inSize) * 2 + 16)
        out.resize(used + static_cast<qsizetype>(inSize) * 2 + 16);
    char *src = const_cast<char *>(in);
    size_t srcLeft = inSize;
    while (srcLeft > 0) {
        char *dst = out.data() + used;
        size_t dstLeft = static_cast<size_t>(out.size() - used);
        size_t rc = iconv(h, &src, &srcLeft, &dst, &dstLeft);
        used = dst - out.data();
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        badOffset = src - in;
        out.resize(start);
        return false;
    }
    out.resize(used);
    return true;
}


// Tables of the GBK encoder and the GB18030 decoder for the characters of
// the Basic Multilingual Plane, built once from iconv itself, so that the
// table gives byte for byte what iconv gives, only without a call per
// value.  Four-byte GB18030 sequences and anything unusual still go
// through iconv.
struct GbkTables {
    // UTF-16 unit -> GBK: 0 cannot be encoded, < 0x100 one byte, else two.
    std::vector<quint16> encode;
    // (lead - 0x81) * 191 + (trail - 0x40) -> UTF-16 unit, 0 for none.
    std::vector<char16_t> decode;

    GbkTables() : encode(0x10000, 0), decode(126 * 191, 0) {
        Iconv enc("GBK", "UTF-16LE");
        Iconv dec("UTF-16LE", "GB18030");
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const char16_t u = static_cast<char16_t>(c);
            char out[8];
            char *src = const_cast<char *>(reinterpret_cast<const char *>(&u));
            size_t srcLeft = 2;
            char *dst = out;
            size_t dstLeft = sizeof out;
            if (iconv(enc.get(), &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1))
                continue;
            const size_t n = sizeof out - dstLeft;
            if (n == 1)
                encode[c] = static_cast<quint8>(out[0]);
            else if (n == 2)
                encode[c] = static_cast<quint16>((static_cast<quint8>(out[0]) << 8) | static_cast<quint8>(out[1]));
        }
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                char16_t out[4];
                char *src = in;
                size_t srcLeft = 2;
                char *dst = reinterpret_cast<char *>(out);
                size_t dstLeft = sizeof out;
                if (iconv(dec.get(), &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1))
                    continue;
                if (sizeof out - dstLeft == 2)
                    decode[static_cast<size_t>((lead - 0x81) * 191 + (trail - 0x40))] = out[0];
            }
        }
    }
};

const GbkTables &tables() {
    static const GbkTables t;
    return t;
}

} // namespace

bool appendGbk(QByteArray &out, QStringView text, qsizetype *badIndex) {
    const qsizetype at = out.size();
    out.resize(at + text.size() * 2);
    char *p = out.data() + at;
    const std::vector<quint16> &enc = tables().encode;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
            continue;
        }
        const quint16 g = enc[c];
        if (g == 0) {   // outside GBK (a surrogate is always outside)
            out.truncate(at);
            if (badIndex)
                *badIndex = i;
            return false;
        }
        if (g < 0x100) {
            *p++ = static_cast<char>(g);
        } else {
            *p++ = static_cast<char>(g >> 8);
            *p++ = static_cast<char>(g & 0xFF);
        }
    }
    out.truncate(p - out.constData());
    return true;
}

std::optional<QByteArray> toGbk(QStringView text, CodecError *err) {
    QByteArray out;
    qsizetype bad = -1;
    if (appendGbk(out, text, &bad))
        return out;
    if (err) {
        err->offset = bad;
        qsizetype n = (text[bad].isHighSurrogate() && bad + 1 < text.size()) ? 2 : 1;
        err->message = QStringLiteral("字符“%1”不能用GBK编码").arg(text.mid(bad, n));
    }
    return std::nullopt;
}

std::optional<QByteArray> toGb18030(QStringView text) {
    QByteArray out;
    qsizetype bad = -1;
    if (convert(utf16ToGb18030(), reinterpret_cast<const char *>(text.utf16()),
                static_cast<size_t>(text.size()) * 2, out, 0, bad))
        return out;
    return std::nullopt;
}

std::optional<QString> fromGb18030(QByteArrayView bytes, CodecError *err) {
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    const std::vector<char16_t> &dec = tables().decode;
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            *d++ = b;
            ++i;
            continue;
        }
        if (b >= 0x81 && b <= 0xFE && i + 1 < n && p[i + 1] >= 0x40 && p[i + 1] <= 0xFE && p[i + 1] != 0x7F) {
            const char16_t u = dec[static_cast<size_t>((b - 0x81) * 191 + (p[i + 1] - 0x40))];
            if (u != 0) {
                *d++ = u;
                i += 2;
                continue;
            }
        }
        // The single-byte euro sign of code page 936: what GBK writers,
        // this program's among them, write for "€".
        if (b == 0x80) {
            *d++ = u'\u20AC';
            ++i;
            continue;
        }
        // Four-byte sequences and the few two-byte ones outside the Basic
        // Multilingual Plane go through iconv; anything else is malformed.
        qsizetype len = 0;
        if (b >= 0x81 && b <= 0xFE && i + 1 < n) {
            if (p[i + 1] >= 0x30 && p[i + 1] <= 0x39)
                len = i + 3 < n ? 4 : 0;
            else if (p[i + 1] >= 0x40 && p[i + 1] <= 0xFE && p[i + 1] != 0x7F)
                len = 2;
        }
        if (len > 0) {
            QByteArray one;
            qsizetype bad = -1;
            if (convert(gb18030ToUtf16(), bytes.data() + i, static_cast<size_t>(len), one, 0, bad)) {
                const auto *u = reinterpret_cast<const char16_t *>(one.constData());
                for (qsizetype k = 0; k < one.size() / 2; ++k)
                    *d++ = u[k];
                i += len;
                continue;
            }
        }
        if (err) {
            err->offset = i;
            err->message = QStringLiteral("第%1字节处不是有效的GBK字符").arg(i + 1);
        }
        return std::nullopt;
    }
    out.truncate(d - reinterpret_cast<char16_t *>(out.data()));
    return out;
}

bool gbkFits(QStringView text, qsizetype width, qsizetype *length) {
    if (width <= 0 || text.size() <= width / 4)
        return true;
    if (text.size() > width) {
        // Every character takes at least one byte (a surrogate pair, two
        // UTF-16 units, takes four).
        if (length)
            *length = gbkLength(text);
        return false;
    }
    qsizetype ascii = 0;
    for (QChar c : text)
        ascii += c.unicode() < 0x80;
    if (ascii + 4 * (text.size() - ascii) <= width)
        return true;
    const qsizetype len = gbkLength(text);
    if (len <= width)
        return true;
    if (length)
        *length = len;
    return false;
}

qsizetype gbkLength(QStringView text) {
    const std::vector<quint16> &enc = tables().encode;
    qsizetype len = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            ++len;
            continue;
        }
        const quint16 g = enc[c];
        if (g != 0) {
            len += g < 0x100 ? 1 : 2;
            continue;
        }
        // Outside GBK: as long as GB18030 writes it (they are refused elsewhere).
        const qsizetype step = (QChar::isHighSurrogate(c) && i + 1 < text.size()) ? 2 : 1;
        QByteArray out;
        qsizetype bad = -1;
        if (convert(utf16ToGb18030(), reinterpret_cast<const char *>(text.utf16() + i), static_cast<size_t>(step) * 2,
                    out, 0, bad))
            len += out.size();
        else
            len += 4;
        i += step - 1;
    }
    return len;
}

QString gbkLeft(QStringView text, qsizetype maxBytes) {
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype step = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        qsizetype len = gbkLength(text.mid(i, step));
        if (bytes + len > maxBytes)
            break;
        bytes += len;
        i += step;
    }
    return text.left(i).toString();
}

qsizetype utf8ChineseAt(QByteArrayView bytes) {
    if (!isValidUtf8(bytes))
        return -1;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
        } else if ((c & 0xE0) == 0xC0) {
            i += 2;
        } else if ((c & 0xF0) == 0xE0) {
            const unsigned cp = ((c & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                (cp >= 0xFF00 && cp <= 0xFFEF))
                return i;
            i += 3;
        } else {
            const unsigned cp = ((c & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) |
                                ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu);
            if (cp >= 0x20000 && cp <= 0x3FFFF)
                return i;
            i += 4;
        }
    }
    return -1;
}

bool isValidUtf8(QByteArrayView bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        unsigned char c = p[i];
        int extra;
        unsigned min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        unsigned cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

QString messageHead(QStringView text, qsizetype chars) {
    if (text.size() <= chars)
        return text.toString();
    qsizetype n = chars;
    if (n > 0 && text[n - 1].isHighSurrogate())
        --n;   // no half a character
    return text.left(n).toString() + QStringLiteral("…");
}

} // namespace rt
