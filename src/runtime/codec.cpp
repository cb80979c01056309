/*
 * Converts the program's UTF-16 strings to GBK and GB18030 bytes and back, measures and cuts text
 * by its GBK byte length, and checks bytes for valid UTF-8. The conversions answer pure ASCII
 * directly and hand other text to convert(), which drives a thread-local iconv descriptor and
 * reports failure as a byte offset into its input. toGbk and fromGb18030 turn that offset into a
 * CodecError. The UTF-8 check stands apart and uses no iconv.
 */
#include "runtime/codec.h"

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
    // Call only when valid(). A conversion that failed midway can leave state in the descriptor,
    // so each use starts from the initial one.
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

Iconv &utf16ToGbk() {
    thread_local Iconv cd("GBK", "UTF-16LE");
    return cd;
}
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
    // Twice the input covers ASCII bytes widening to UTF-16 and a two-byte unit becoming four
    // GB18030 bytes; 3 input bytes get 22 bytes of room after `used`.
    if (out.size() < used + static_cast<qsizetype>(inSize) * 2 + 16)
        out.resize(used + static_cast<qsizetype>(inSize) * 2 + 16);
    char *src = const_cast<char *>(in);
    size_t srcLeft = inSize;
    while (srcLeft > 0) {
        // dst is taken afresh on each pass, since the resize below may move the buffer; src and
        // srcLeft carry on where iconv stopped.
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

bool isAscii(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

// On failure out keeps its earlier contents, because convert() cuts back to the size passed in.
// badIndex counts UTF-16 units, hence the halving: a bad sequence at byte 4 is unit 2.
bool appendGbk(QByteArray &out, QStringView text, qsizetype *badIndex) {
    if (isAscii(text)) {
        const qsizetype at = out.size();
        out.resize(at + text.size());
        char *p = out.data() + at;
        for (QChar c : text)
            *p++ = static_cast<char>(c.unicode());
        return true;
    }
    qsizetype bad = -1;
    if (convert(utf16ToGbk(), reinterpret_cast<const char *>(text.utf16()),
                static_cast<size_t>(text.size()) * 2, out, out.size(), bad))
        return true;
    if (badIndex)
        *badIndex = bad / 2;
    return false;
}

std::optional<QByteArray> toGbk(QStringView text, CodecError *err) {
    QByteArray out;
    qsizetype bad = -1;
    if (appendGbk(out, text, &bad))
        return out;
    if (err) {
        err->offset = bad;
        // A character beyond U+FFFF takes two units, so both halves go into the message. text[bad]
        // exists: empty text counts as ASCII and never fails.
        qsizetype n = (text[bad].isHighSurrogate() && bad + 1 < text.size()) ? 2 : 1;
        err->message = QStringLiteral("字符“%1”不能用GBK编码").arg(text.mid(bad, n));
    }
    return std::nullopt;
}

std::optional<QByteArray> toGb18030(QStringView text) {
    QByteArray out;
    if (isAscii(text)) {
        appendGbk(out, text);
        return out;
    }
    qsizetype bad = -1;
    if (convert(utf16ToGb18030(), reinterpret_cast<const char *>(text.utf16()),
                static_cast<size_t>(text.size()) * 2, out, 0, bad))
        return out;
    return std::nullopt;
}

std::optional<QString> fromGb18030(QByteArrayView bytes, CodecError *err) {
    // Pure ASCII is by far the common case for codes; skip iconv for it.
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes.data(), bytes.size());
    // GB18030 extends GBK, so GBK bytes decode here too. The offset counts from 0, the message
    // from 1.
    QByteArray out;
    qsizetype bad = -1;
    if (convert(gb18030ToUtf16(), bytes.data(), static_cast<size_t>(bytes.size()), out, 0, bad))
        return QString(reinterpret_cast<const QChar *>(out.constData()), out.size() / 2);
    if (err) {
        err->offset = bad;
        err->message = QStringLiteral("第%1字节处不是有效的GBK字符").arg(bad + 1);
    }
    return std::nullopt;
}

qsizetype gbkLength(QStringView text) {
    if (isAscii(text))
        return text.size();
    const char *in = reinterpret_cast<const char *>(text.utf16());
    const size_t inSize = static_cast<size_t>(text.size()) * 2;
    QByteArray out;
    qsizetype bad = -1;
    if (convert(utf16ToGbk(), in, inSize, out, 0, bad))
        return out.size();
    // Text outside GBK is measured in GB18030, then in UTF-8 if that refuses it as well, so a
    // length always comes back.
    if (convert(utf16ToGb18030(), in, inSize, out, 0, bad))
        return out.size();
    return text.toUtf8().size();
}

// Adds whole characters until the next would pass maxBytes, so none is split: for "A中B" a limit of
// 2 gives "A" and 3 gives "A中".
QString gbkLeft(QStringView text, qsizetype maxBytes) {
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype step = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        qsizetype len = text[i].unicode() < 0x80 ? 1 : gbkLength(text.mid(i, step));
        if (bytes + len > maxBytes)
            break;
        bytes += len;
        i += step;
    }
    return text.left(i).toString();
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
            // min is the smallest code point that needs this length; anything below it is an
            // overlong form, such as C0 80 for 0.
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
        // Keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. E4 B8 AD starts
        // with 4, becomes 0x138, then 0x4E2D.
        unsigned cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Surrogates and values past U+10FFFF fit the bit pattern but are not UTF-8; F5 80 80 80
        // would give 0x140000.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace rt
