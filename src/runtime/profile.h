#pragma once
// Settings files in the Windows profile format ("[section]" and "key=value"
// lines), read and written the way the Windows profile functions do it:
// section and key names match regardless of case, a value in matching
// quotes loses them, and a write changes one key's line while every other
// byte, the line ends and the file's encoding stay as they were.
//
// A file whose bytes are valid UTF-8 is UTF-8; anything else is GB18030,
// which is what installations on Chinese Windows wrote.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace rt {

class IniFile {
public:
    enum class Encoding { Utf8, Gb18030 };

    IniFile() = default;

    // Reads a file.  A missing file gives an empty IniFile and false, with
    // the reason in err; a present file always parses (malformed lines are
    // kept verbatim and ignored).
    bool load(const QString &path, QString *err = nullptr);
    static IniFile fromBytes(const QByteArray &bytes);

    std::optional<QString> value(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);

    QStringList sections() const;
    QStringList keys(const QString &section) const;
    Encoding encoding() const { return m_encoding; }
    void setEncoding(Encoding e) { m_encoding = e; }

    QByteArray toBytes() const;
    // Writes through a temporary file and a rename; a new file gets owner-only
    // permissions, an existing one keeps its own.
    bool save(const QString &path, QString *err = nullptr) const;

private:
    struct Line {
        QByteArray raw;     // the line as read, without its end
        QByteArray eol;     // "\r\n", "\n", "\r" or "" for the last line
    };
    QString decode(const QByteArray &raw) const;
    QByteArray encode(const QString &text) const;
    QByteArray defaultEol() const;
    // Index of the section header line, or -1.
    int findSection(const QString &section) const;
    // Index of the key line inside the section starting at header, or -1.
    int findKey(int header, const QString &key) const;
    int sectionEnd(int header) const;

    std::vector<Line> m_lines;
    Encoding m_encoding = Encoding::Gb18030;
    bool m_bom = false;
};

// The profile functions of the runtime.  ProfileString returns def when the
// file, the section or the key is missing.  SetProfileString returns 1 on
// success and -1 when the file cannot be written.
QString ProfileString(const QString &file, const QString &section, const QString &key,
                      const QString &def);
int SetProfileString(const QString &file, const QString &section, const QString &key,
                     const QString &value);

} // namespace rt
