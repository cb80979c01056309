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
    iconv_t get() {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);   // reset shift state
        return m_cd;
    }

private:
    iconv_t m_cd;
};

Iconv &utf8ToGbk() {
    thread_local Iconv cd("GBK", "UTF-8");
    return cd;
}
Iconv &gb18030ToUtf8() {
    thread_local Iconv cd("UTF-8", "GB18030");
    return cd;
}
Iconv &utf8ToGb18030() {
    thread_local Iconv cd("GB18030", "UTF-8");
    return cd;
}

// Runs iconv over the whole input.  Returns false at the first invalid or
// incomplete sequence, with its offset in the input.
bool convert(Iconv &cd, QByteArrayView in, QByteArray &out, qsizetype &badOffset) {
    out.clear();
    if (!cd.valid()) {
        badOffset = 0;
        return false;
    }
    iconv_t h = cd.get();
    out.resize(in.size() * 2 + 16);
    char *src = const_cast<char *>(in.data());
    size_t srcLeft = static_cast<size_t>(in.size());
    size_t used = 0;
    while (srcLeft > 0) {
        char *dst = out.data() + used;
        size_t dstLeft = static_cast<size_t>(out.size()) - used;
        size_t rc = iconv(h, &src, &srcLeft, &dst, &dstLeft);
        used = static_cast<size_t>(dst - out.data());
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        badOffset = src - in.data();
        return false;
    }
    out.resize(static_cast<qsizetype>(used));
    return true;
}

// Maps a byte offset in UTF-8 text back to a character (UTF-16 unit) index.
qsizetype utf8OffsetToIndex(const QByteArray &utf8, qsizetype byteOffset) {
    return QString::fromUtf8(utf8.left(byteOffset)).size();
}

} // namespace

std::optional<QByteArray> toGbk(QStringView text, CodecError *err) {
    QByteArray utf8 = text.toUtf8();
    QByteArray out;
    qsizetype bad = -1;
    if (convert(utf8ToGbk(), utf8, out, bad))
        return out;
    if (err) {
        err->offset = utf8OffsetToIndex(utf8, bad);
        QString ch = QString::fromUtf8(utf8.mid(bad, 4)).left(1);
        err->message = QStringLiteral("字符“%1”不能用GBK编码").arg(ch);
    }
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
    QByteArray out;
    qsizetype bad = -1;
    if (convert(gb18030ToUtf8(), bytes, out, bad))
        return QString::fromUtf8(out);
    if (err) {
        err->offset = bad;
        err->message = QStringLiteral("第%1字节处不是有效的GBK字符").arg(bad + 1);
    }
    return std::nullopt;
}

qsizetype gbkLength(QStringView text) {
    qsizetype n = 0;
    bool allAscii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            allAscii = false;
            break;
        }
        ++n;
    }
    if (allAscii)
        return n;
    QByteArray utf8 = text.toUtf8();
    QByteArray out;
    qsizetype bad = -1;
    if (convert(utf8ToGbk(), utf8, out, bad))
        return out.size();
    if (convert(utf8ToGb18030(), utf8, out, bad))
        return out.size();
    return utf8.size();
}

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

} // namespace rt
