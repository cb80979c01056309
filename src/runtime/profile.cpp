/*
 * Reads and edits INI files as a list of raw byte lines, each kept with its own line ending, so
 * that lines a change does not touch are written back byte for byte. fromBytes splits the input
 * and settles the encoding that decode and encode then use. Lookups decode lines as they go,
 * finding the section header first and then the key before the next header. setValue works in
 * memory only; save puts the result on disk. ProfileString and SetProfileString load the file
 * afresh on every call.
 */
#include "runtime/profile.h"

#include "formats/codec.h"
#include "runtime/fileops.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace rt {
namespace {

// The profile functions trim blanks and tabs only: an ideographic space or
// any other character around a name or value belongs to it.
QString blankTrimmed(QStringView v) {
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && (v[b] == u' ' || v[b] == u'\t'))
        ++b;
    while (e > b && (v[e - 1] == u' ' || v[e - 1] == u'\t'))
        --e;
    return v.mid(b, e - b).toString();
}

// Takes off one matching pair of quotes; a lone quote or a mismatched pair stays part of the
// value.
QString stripQuotes(const QString &v) {
    if (v.size() >= 2) {
        QChar f = v.front();
        if ((f == u'"' || f == u'\'') && v.back() == f)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

bool isComment(const QString &trimmed) {
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

// "[name]" → name; otherwise a null string.
QString headerName(const QString &trimmed) {
    if (trimmed.startsWith(u'[')) {
        // Text after the first "]" is ignored; without a "]" the line is no header.
        qsizetype close = trimmed.indexOf(u']');
        if (close > 0)
            return blankTrimmed(trimmed.mid(1, close - 1));
    }
    return QString();
}

} // namespace

IniFile IniFile::fromBytes(const QByteArray &input) {
    IniFile ini;
    QByteArray bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        ini.m_bom = true;
        // Left in place, the mark would hide a header on the first line; toBytes puts it back.
        bytes.remove(0, 3);
    }
    // Plain ASCII counts as UTF-8, so a Chinese value set later in such a file is written as
    // UTF-8.
    ini.m_encoding = isValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Gb18030;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = pos;
        // Bytes can be split before decoding because neither encoding uses CR or LF inside a
        // multi-byte character.
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        Line line;
        line.raw = bytes.mid(pos, end - pos);
        if (end < bytes.size()) {
            if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
                line.eol = "\r\n";
            else
                line.eol = QByteArray(1, bytes[end]);
        }
        // An empty eol occurs only on a last line without a line break, where pos reaches the end
        // and the loop stops.
        pos = end + line.eol.size();
        ini.m_lines.push_back(std::move(line));
    }
    return ini;
}

// A failed load leaves the object empty, not holding the lines it had before.
bool IniFile::load(const QString &path, QString *err) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *this = IniFile();
        if (err)
            *err = f.errorString();
        return false;
    }
    *this = fromBytes(f.readAll());
    return true;
}

QString IniFile::decode(const QByteArray &raw) const {
    if (m_encoding == Encoding::Utf8)
        return QString::fromUtf8(raw);
    // A byte that is not GB18030 becomes U+FFFD, so that a damaged name
    // never matches another and the rest of the line still reads.
    QString out;
    QByteArrayView rest(raw);
    for (;;) {
        CodecError err;
        if (auto s = fromGb18030(rest, &err)) {
            out += *s;
            return out;
        }
        // Keeps the text before the bad byte and resumes one past it; rest shrinks on every pass,
        // so the loop ends.
        out += *fromGb18030(rest.first(err.offset));
        out += QChar(0xFFFD);
        rest = rest.sliced(err.offset + 1);
    }
}

QByteArray IniFile::encode(const QString &text) const {
    if (m_encoding == Encoding::Utf8)
        return text.toUtf8();
    if (auto b = toGbk(text))
        return *b;
    // Outside GBK: GB18030 holds every character.
    QStringEncoder enc("GB18030");
    return enc.encode(text);
}

QByteArray IniFile::defaultEol() const {
    for (const Line &l : m_lines)
        if (!l.eol.isEmpty())
            return l.eol;
    return "\r\n";
}

// Case is ignored, and of several sections with one name the first is used.
int IniFile::findSection(const QString &section) const {
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i) {
        QString t = blankTrimmed(decode(m_lines[i].raw));
        QString name = headerName(t);
        if (!name.isNull() && name.compare(blankTrimmed(section), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Index of the next header, or the line count for the last section; the section's lines end just
// before it.
int IniFile::sectionEnd(int header) const {
    int i = header + 1;
    for (; i < static_cast<int>(m_lines.size()); ++i) {
        if (!headerName(blankTrimmed(decode(m_lines[i].raw))).isNull())
            break;
    }
    return i;
}

int IniFile::findKey(int header, const QString &key) const {
    int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        QString t = decode(m_lines[i].raw);
        QString tt = blankTrimmed(t);
        if (tt.isEmpty() || isComment(tt))
            continue;
        qsizetype eq = t.indexOf(u'=');
        if (eq < 0)
            continue;
        if (blankTrimmed(t.left(eq)).compare(blankTrimmed(key), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const {
    int h = findSection(section);
    if (h < 0)
        return std::nullopt;
    int k = findKey(h, key);
    if (k < 0)
        return std::nullopt;
    QString t = decode(m_lines[k].raw);
    // The first "=" splits the line, so a=b=c gives b=c. Trimming comes before the quotes are
    // taken off, so blanks inside quotes survive.
    return stripQuotes(blankTrimmed(t.mid(t.indexOf(u'=') + 1)));
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value) {
    int h = findSection(section);
    if (h < 0) {
        QByteArray eol = defaultEol();
        // Close an unterminated last line before appending.
        if (!m_lines.empty() && m_lines.back().eol.isEmpty())
            m_lines.back().eol = eol;
        m_lines.push_back({encode(u'[' + section + u']'), eol});
        m_lines.push_back({encode(key + u'=' + value), eol});
        return;
    }
    int k = findKey(h, key);
    if (k >= 0) {
        QByteArray &raw = m_lines[k].raw;
        qsizetype keep = raw.indexOf('=') + 1;   // '=' is ASCII in both encodings
        while (keep < raw.size() && (raw[keep] == ' ' || raw[keep] == '\t'))
            ++keep;
        // The name and the spacing around "=" stay: for "Port = 80", keep ends at 7 and setting 90
        // gives "Port = 90". Everything after that is replaced, old quotes included.
        raw = raw.left(keep) + encode(value);
        return;
    }
    // Append after the section's last non-blank line.
    int end = sectionEnd(h);
    int at = end;
    // With the header at 2, a key at 3, blank lines at 4 and 5 and the next header at 6, at goes
    // from 6 to 4, so the blank lines still separate the sections. It never passes the header.
    while (at - 1 > h && blankTrimmed(decode(m_lines[at - 1].raw)).isEmpty())
        --at;
    QByteArray eol = defaultEol();
    // Without this, the new entry would run on from an unterminated last line.
    if (at - 1 >= 0 && m_lines[at - 1].eol.isEmpty())
        m_lines[at - 1].eol = eol;
    m_lines.insert(m_lines.begin() + at, Line{encode(key + u'=' + value), eol});
}

QStringList IniFile::sections() const {
    QStringList out;
    for (const Line &l : m_lines) {
        QString name = headerName(blankTrimmed(decode(l.raw)));
        if (!name.isNull())
            out << name;
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const {
    QStringList out;
    int h = findSection(section);
    if (h < 0)
        return out;
    int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i) {
        QString t = decode(m_lines[i].raw);
        QString tt = blankTrimmed(t);
        if (tt.isEmpty() || isComment(tt))
            continue;
        qsizetype eq = t.indexOf(u'=');
        if (eq >= 0)
            out << blankTrimmed(t.left(eq));
    }
    return out;
}

QByteArray IniFile::toBytes() const {
    QByteArray out;
    if (m_bom)
        out += "\xEF\xBB\xBF";
    for (const Line &l : m_lines) {
        out += l.raw;
        out += l.eol;
    }
    return out;
}

bool IniFile::save(const QString &path, QString *err) const {
    // Uses the default privateNew, so a newly created file is readable and writable by its owner
    // only.
    return writeFileAtomically(path, toBytes(), err);
}

QString ProfileString(const QString &file, const QString &section, const QString &key,
                      const QString &def) {
    IniFile ini;
    if (!ini.load(file))
        return def;
    // A key present with an empty value gives "", not def.
    return ini.value(section, key).value_or(def);
}

int SetProfileString(const QString &file, const QString &section, const QString &key,
                     const QString &value) {
    IniFile ini;
    // A missing file starts empty and is created by save. One that exists but cannot be read ends
    // here, since saving would replace its contents with the single new entry.
    if (QFileInfo::exists(file) && !ini.load(file))
        return -1;
    ini.setValue(section, key, value);
    return ini.save(file) ? 1 : -1;
}

} // namespace rt
