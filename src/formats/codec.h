#pragma once
// Conversion between the program's Unicode strings and the GBK bytes that
// packages, ini files and other installations use.
//
// Writing is strict GBK: a character that GBK cannot hold is an error, never
// a silent '?'.  Reading accepts GB18030, the superset that also covers what
// newer installations may write.  Both go through glibc iconv, which rejects
// malformed input instead of dropping it.

#include <QByteArray>
#include <QString>
#include <optional>

namespace rt {

struct CodecError {
    qsizetype offset = -1;   // byte offset (decode) or character index (encode)
    QString message;
};

// Encodes to GBK.  On failure returns nullopt and, when err is given, the
// index of the first character that GBK cannot hold.
std::optional<QByteArray> toGbk(QStringView text, CodecError *err = nullptr);

// Appends the GBK bytes of text to out.  On failure out is left as it was
// and badIndex, when given, receives the index of the first character that
// GBK cannot hold.
bool appendGbk(QByteArray &out, QStringView text, qsizetype *badIndex = nullptr);

// Encodes to GB18030, which holds every character; nullopt only for
// malformed UTF-16 (a lone surrogate).
std::optional<QByteArray> toGb18030(QStringView text);

// Decodes GB18030 (and therefore GBK and ASCII).  On failure returns nullopt
// and the byte offset of the first malformed sequence.
std::optional<QString> fromGb18030(QByteArrayView bytes, CodecError *err = nullptr);

// Number of bytes the text takes in GBK; characters outside GBK count as
// their GB18030 length (they are refused elsewhere anyway).
qsizetype gbkLength(QStringView text);

// Whether the text fits in `width` GBK bytes (width 0: no limit), the one
// width test of every path that stores text (SetItem, the store's import,
// the tab-separated reader).  Counting stops early where the answer is plain
// without encoding: every character takes at least one byte and at most
// four.  length, when given, gets the exact GBK length of a text that does
// not fit.
bool gbkFits(QStringView text, qsizetype width, qsizetype *length = nullptr);

// Longest prefix of text that fits in maxBytes GBK bytes without splitting a
// character.
QString gbkLeft(QStringView text, qsizetype maxBytes);

// A value as a message quotes it: at most its first `chars` characters,
// with "…" after them when there is more (a refused field may be megabytes
// long; a message shows what it is, not all of it).
QString messageHead(QStringView text, qsizetype chars = 32);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(QByteArrayView bytes);

// Offset of the first Chinese character when the bytes are well-formed UTF-8
// text holding Chinese (CJK ideographs, CJK punctuation or full-width forms);
// -1 otherwise.  Short GBK text is often well-formed UTF-8 by chance ("委员"
// is CE AF D4 B1, two two-byte sequences), but it then decodes to Greek,
// Armenian and the like, never to Chinese; real UTF-8 Chinese is three-byte
// sequences in these ranges.
qsizetype utf8ChineseAt(QByteArrayView bytes);

} // namespace rt
