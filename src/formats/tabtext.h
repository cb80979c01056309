#pragma once
// The tab-separated table file: the text form of every package member and
// of SaveAs / ImportFile.
//
//   - GBK without BOM, no heading line, one TAB between fields, CR LF after
//     every line including the last; no rows give a zero-byte file.
//   - Writing: a character outside GBK is an error naming row and column;
//     null and "" both give an empty field; numbers are plain decimals with
//     at most the column's scale; dates "YYYY-MM-DD"; a value containing
//     TAB, CR or LF, or beginning with a double quote, is written in double
//     quotes with inner quotes doubled.
//   - Reading: GB18030 (a superset of GBK), CR LF or LF, a missing last line
//     end; a field beginning with a double quote is a quoted value; every
//     line must have the layout's number of fields; an empty field is null
//     for numbers and dates and "" for text; values are checked against
//     their column's type and width (GBK bytes).  The whole member is read
//     and checked before the caller gets any row, so a refused file changes
//     nothing.  Errors name member, line and column, and quote at most a
//     short head of the value refused.
//   - Bounds that follow from a layout (TabLineLimits): a line is split
//     no further than the layout's field count plus one, and a line longer
//     than the widest row the layout allows is refused before it is
//     decoded; a long text holds at most kLongTextMaxBytes GBK bytes.  The
//     same bounds judge a member while it comes out of its archive
//     (TabTextScreen), so that a member of the wrong shape is refused
//     before it is held whole.

#include "formats/archive.h"
#include "formats/coltype.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

#include <deque>
#include <optional>
#include <vector>

namespace rt {

// One field of a layout.
struct TabColumn {
    QString name;
    ColType type = ColType::Char;
    int width = 0;   // char(n): n GBK bytes; numeric(p,s): p digits; 0: no limit
    int scale = 0;
};
using TabLayout = std::vector<TabColumn>;

// The most GBK bytes a text of a column without a declared width (long
// varchar) holds in a file read: 256 KiB, 131,072 Chinese characters, far
// more than any record of the system holds.  It bounds the widest row of
// every layout.
inline constexpr qsizetype kLongTextMaxBytes = 256 * 1024;

// What a layout allows a line: its number of fields and the bytes of its
// widest row as written (every text at its width, quoted with its quotes
// doubled; numbers and dates with room for blanks).  0: no bound.
struct TabLineLimits {
    size_t fields = 0;
    qsizetype maxBytes = 0;
};
TabLineLimits tabLineLimits(const TabLayout &layout);

// Where and why a file was refused.  For reading, line and column count
// from 1 in the file; for writing, line is the row and column the field.
struct TabTextError {
    QString member;      // file or member name
    long line = 0;       // 0: the file as a whole
    int column = 0;      // 0: the line as a whole
    QString columnName;
    QString reason;
    // "gljg.TXT 第2行第4列（unit_zip）：……" in the system's words.
    QString message() const;
};

// ---- reading ------------------------------------------------------------

struct TabTextRows {
    bool emptyFile = false;             // zero bytes
    std::vector<QVariantList> rows;     // typed values; invalid QVariant = null
};

// Reads a whole member against a layout.  Text values are QString ("" for an
// empty field), Integer qlonglong, Numeric double, Date QDate.
std::optional<TabTextRows> readTabText(QByteArrayView bytes, const TabLayout &layout,
                                       const QString &member, TabTextError *err = nullptr);

// The fields of a member line by line, for readers that convert the values
// themselves (the DataStore's import).  open() decodes the whole member;
// next() hands out each line's fields as views valid until the next call.
class TabTextParser {
public:
    // Takes the member; the bytes must stay as they are while the parser
    // reads them.  False (with err) for what is plainly no GBK text, or
    // for line ends at the end longer than the widest row.  With limits, a
    // line with more fields than limits.fields or longer than
    // limits.maxBytes is refused by next() before it is decoded.
    bool open(QByteArrayView bytes, const QString &member, TabTextError *err = nullptr,
              const TabLineLimits &limits = {});
    bool isEmptyFile() const { return m_emptyFile; }
    // The next line's fields; false at the end, or on a malformed line
    // (bytes that are not GB18030, an unterminated quote, text after a
    // closing quote), with err set.  Each line is decoded as it is reached.
    bool next(std::vector<QStringView> &fields, TabTextError *err = nullptr);
    bool failed() const { return m_failed; }
    long lineNumber() const { return m_line; }   // where the line last handed out starts
    qsizetype position() const { return m_pos; }  // bytes of the member behind the reader
    const QString &member() const { return m_member; }
    // The line last handed out, decoded.  Its fields that needed no
    // unquoting are views into it, so a reader that keeps a copy of it
    // (which shares its characters) may keep those views.
    const QString &text() const { return m_record; }

private:
    QByteArrayView m_bytes;
    QString m_member;
    QString m_record;          // the current line, decoded
    qsizetype m_pos = 0;
    qsizetype m_end = 0;       // end of the last non-empty line
    long m_line = 0;           // line where the current record starts
    long m_physical = 1;       // line the parser is on
    bool m_emptyFile = false;
    bool m_failed = false;
    std::deque<QString> m_unquoted;   // storage of the current line's quoted values
    TabLineLimits m_limits;
};

// The messages of the bounds, shared by the parser, the readers and the screen.
QString tabFieldCountReason(size_t expected, size_t found, bool more);
QString tabLineTooLongReason(qsizetype maxBytes);

// Judges a member against its layout's bounds as its bytes come out of the
// archive, as the parser judges them: no line with more than the layout's
// fields and one more, no line longer than the widest row, no run of blank
// lines longer than that.  What stays within the bounds is the reader's to
// judge when the member is read.  The reason names member and line like
// the reader's.
class TabTextScreen : public MemberScreen {
public:
    TabTextScreen(const TabLayout &layout, const QString &member);
    bool feed(QByteArrayView bytes, QString *why) override;
    bool finish(QString *why) override;

private:
    bool refuse(long line, int column, const QString &reason, QString *why);
    bool endLine(QString *why);
    bool screenPiece(const char *p, const char *end, QString *why);

    TabLineLimits m_limits;
    QString m_member;
    long m_physical = 1;      // line the screen is on
    long m_recordLine = 1;    // line where the current record starts
    size_t m_fields = 1;      // fields of the current record so far
    qsizetype m_bytes = 0;    // bytes of the current record so far
    qsizetype m_blank = 0;    // bytes of blank lines since the last line with text
    long m_blankLine = 0;     // the first of them
    bool m_quoted = false;
    bool m_quoteSeen = false;   // a quote inside a quoted value: its end or the first of two
    bool m_atFieldStart = true;
    bool m_cr = false;          // the last byte of the record was a CR
    bool m_failed = false;
};

// One field's value, checked against its column: the one reading of a
// field for the tab reader and the DataStore's import.
struct TabValue {
    enum Kind { Null, Text, Integer, Number, Date } kind = Null;
    QStringView text;   // Text: the field itself ("" for an empty field)
    qint64 integer = 0;
    double number = 0;
    QDate date;
};
// False with a reason in the system's words when the text does not fit the
// column: a text longer than its width in GBK bytes, no number, a number
// with more decimals than the column keeps (nothing read is rounded away),
// no date (nothing may follow the date but a time of midnight).
bool parseTabField(QStringView text, const TabColumn &col, TabValue *out, QString *reason);

// parseTabField as a QVariant: text QString, Integer qlonglong, Numeric
// double, Date QDate, null an invalid QVariant.  out may be null to check
// the field only.
bool parseTabValue(QStringView text, const TabColumn &col, QVariant *out, QString *reason);

// ---- writing ------------------------------------------------------------

// Writes rows of values (in layout order; missing trailing values are
// null).  nullopt with err (row and column) when a value cannot be written.
std::optional<QByteArray> writeTabText(const std::vector<QVariantList> &rows, const TabLayout &layout,
                                       const QString &member = QString(), TabTextError *err = nullptr);

// Appends one text field, GBK-encoded and quoted when it must be.  False
// (out unchanged) when a character is outside GBK; badIndex gets its index.
bool appendTabField(QByteArray &out, QStringView text, qsizetype *badIndex = nullptr);
// The text a value is written as: numbers plain with at most `scale`
// decimals, dates "YYYY-MM-DD", null "".
QString tabValueText(const QVariant &value, const TabColumn &col);

// ---- values shared with the DataStore --------------------------------------

// A plain decimal ("-12.5", "+3", "0.25", ".5"), blanks around it allowed.
std::optional<double> parsePlainDecimal(QStringView text);
// A number typed or read as text for a column of type Integer or Numeric:
// blank is null, and a number must fit the column without rounding (no
// more decimals than the scale, none for an integer).
enum class NumberText { Number, Blank, NotANumber, DoesNotFit };
NumberText parseNumberText(QStringView text, ColType type, int precision, int scale, double *out,
                           QString *reason);
// Checks a number against numeric(p,s) (at most p-s digits before the point
// and s after it) or integer (whole, 32 bits); a reason when it does not fit.
bool numberFits(double v, ColType type, int precision, int scale, QString *reason);
// "YYYY-MM-DD"; a time of midnight after it (" 00:00:00", "T00:00:00",
// with or without a fraction of zeros) is allowed and ignored, anything
// else after the date makes it no date.
QDate parseIsoDate(QStringView text);
// The number in plain decimal notation with at most `scale` decimals and no
// trailing zeros after the point.
QByteArray formatPlainNumber(double v, int scale);

} // namespace rt
