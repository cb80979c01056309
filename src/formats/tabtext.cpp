/*
 * Reads, screens and writes tab-separated GBK text whose columns are given by a TabLayout. For
 * reading, open() checks the whole member and next() then splits off one record at a time;
 * readTabText() runs that loop and turns each field into a QVariant through parseTabValue().
 * TabTextScreen applies the line-length and field-count bounds to bytes that arrive in pieces, so
 * it carries its quoting state from one feed() to the next. writeTabText() goes the other way,
 * through tabValueText() and appendTabField(). Reader, screen and locateByte() share one quoting
 * rule, so a change to it in one belongs in all: a quote opens a quoted value only as the first
 * character of a field, and a doubled quote inside stands for one.
 */
#include "formats/tabtext.h"

#include "formats/codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace rt {
namespace {

// Takes the text between the outer quotes and keeps the first quote of each pair, so a""b gives
// a"b.
QString unquote(QStringView inner) {
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        out += inner[i];
        if (inner[i] == u'"' && i + 1 < inner.size() && inner[i + 1] == u'"')
            ++i;
    }
    return out;
}

// Line and field (from 1) of a byte offset, following the quoting rules, for
// the message about bytes that are not GB18030.
void locateByte(QByteArrayView bytes, qsizetype offset, long *line, int *column) {
    long ln = 1;
    long recordLine = 1;
    int col = 1;
    bool atFieldStart = true;
    bool quoted = false;
    for (qsizetype i = 0; i < offset && i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < bytes.size() && bytes[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
            } else if (c == '\n') {
                ++ln;
            }
            continue;
        }
        if (atFieldStart && c == '"') {
            quoted = true;
            atFieldStart = false;
            continue;
        }
        atFieldStart = false;
        if (c == '\t') {
            ++col;
            atFieldStart = true;
        } else if (c == '\n') {
            ++ln;
            recordLine = ln;
            col = 1;
            atFieldStart = true;
        }
    }
    *line = recordLine;
    *column = col;
}

} // namespace

namespace {

// The widest field a column allows as written: a text at its width with
// every character a doubled quote, inside quotes; a number or a date with
// room for blanks around it.
constexpr qsizetype kNumberFieldBytes = 130;

// A width of 0 or less means the column sets none, and the long-text maximum applies.
qsizetype textWidth(const TabColumn &c) { return c.width > 0 ? c.width : kLongTextMaxBytes; }

// A text column of width 10 gives 22 bytes: ten quotes doubled to 20, and the two around them.
qsizetype widestField(const TabColumn &c) {
    switch (c.type) {
    case ColType::Char:
    case ColType::LongVarchar:
        return 2 * textWidth(c) + 2;
    case ColType::Integer:
    case ColType::Numeric:
    case ColType::Date:
        break;
    }
    return kNumberFieldBytes;
}

} // namespace

// A Char(10) and a Date column give 1 + 22 + 130 = 153 bytes. For an empty layout fields is 0,
// which switches off the field-count checks in the parser and the screen.
TabLineLimits tabLineLimits(const TabLayout &layout) {
    TabLineLimits l;
    l.fields = layout.size();
    if (layout.empty())
        return l;
    l.maxBytes = static_cast<qsizetype>(layout.size()) - 1;   // the tabs
    for (const TabColumn &c : layout)
        l.maxBytes += widestField(c);
    return l;
}

// With more set, found is the count at which splitting stopped, not the real number of fields.
QString tabFieldCountReason(size_t expected, size_t found, bool more) {
    return more ? QStringLiteral("应有%1个字段，实有多于%2个").arg(expected).arg(found)
                : QStringLiteral("应有%1个字段，实有%2个").arg(expected).arg(found);
}

QString tabLineTooLongReason(qsizetype maxBytes) {
    return QStringLiteral("这一行超过了%1字节，长于本文件的格式所允许的最长一行").arg(maxBytes);
}

// A line of 0 means the error concerns the whole member, and a column of 0 the whole line. The
// parts present are joined as member, place, column name, then the reason after a colon; without
// member and place the reason stands alone.
QString TabTextError::message() const {
    QString where;
    if (line > 0 && column > 0) {
        where = QStringLiteral("第%1行第%2列").arg(line).arg(column);
        if (!columnName.isEmpty())
            where += QStringLiteral("（%1）").arg(columnName);
    } else if (line > 0) {
        where = QStringLiteral("第%1行").arg(line);
    }
    QString head = member;
    if (!where.isEmpty())
        head = head.isEmpty() ? where : head + u' ' + where;
    return head.isEmpty() ? reason : head + QStringLiteral("：") + reason;
}

// ---- parsing ---------------------------------------------------------------

bool TabTextParser::open(QByteArrayView bytes, const QString &member, TabTextError *err,
                         const TabLineLimits &limits) {
    // All state is reset, so one parser can open several members in turn. The bytes are read again
    // by each next(), so the caller keeps them alive until the last record is taken.
    m_member = member;
    m_limits = limits;
    m_bytes = bytes;
    m_record.clear();
    m_pos = m_end = 0;
    m_line = 0;
    m_physical = 1;
    m_failed = false;
    m_unquoted.clear();
    // An empty member opens successfully and next() then returns no records. A member of line ends
    // only also gives no records, but does not count as empty.
    m_emptyFile = bytes.isEmpty();
    if (m_emptyFile)
        return true;

    auto fail = [&](long line, int column, const QString &reason) {
        m_failed = true;
        if (err)
            *err = TabTextError{member, line, column, QString(), reason};
        return false;
    };
    // A byte order mark is refused by itself, even when everything after it is plain ASCII.
    if (bytes.size() >= 3 && bytes.first(3) == QByteArrayView("\xEF\xBB\xBF"))
        return fail(1, 1, QStringLiteral("文件是UTF-8编码的，不是GBK编码的文本文件"));
    // A NUL byte is looked for line by line as the lines are read (next()),
    // so that the member is passed over once.
    // Chinese text written as UTF-8 is also well-formed GB18030 ("北北" would
    // read as "鍖楀寳"); a member that is UTF-8 Chinese is refused rather than
    // stored as other characters.  (GBK text stops the test within its first
    // Chinese character.)
    if (const qsizetype high = utf8ChineseAt(bytes); high >= 0) {
        long line;
        int column;
        locateByte(bytes, high, &line, &column);
        return fail(line, column, QStringLiteral("文件是UTF-8编码的，不是GBK编码的文本文件"));
    }
    // Line ends after the last line are no rows.
    m_end = bytes.size();
    // Trailing line ends are cut here so that next() does not return each as a record with one
    // empty field. Blank lines between records are kept and do come back as such records.
    while (m_end > 0 && (bytes[m_end - 1] == '\n' || bytes[m_end - 1] == '\r'))
        --m_end;
    // A few line ends after the last line are harmless; megabytes of them
    // are no table file.
    if (m_limits.maxBytes > 0 && bytes.size() - m_end > m_limits.maxBytes)
        return fail(static_cast<long>(bytes.first(m_end).count('\n')) + 2, 0, QStringLiteral("文件末尾的空行过多"));
    return true;
}

// Gives the next record, or false both at the end and on an error; failed() tells the two apart. A
// failure is final: later calls return false without touching err. The views in fields point into
// m_record and m_unquoted, so they hold only until the next call of next() or open().
bool TabTextParser::next(std::vector<QStringView> &fields, TabTextError *err) {
    fields.clear();
    m_unquoted.clear();
    if (m_failed || m_pos >= m_end)
        return false;
    // m_line stays at the record's first physical line, while m_physical runs ahead over the line
    // ends inside its quotes.
    m_line = m_physical;

    // Where the record ends: the first line end outside quotes.  Tabs,
    // quotes and line ends are never part of a GB18030 character, so the
    // bytes can be split before they are decoded.
    const char *b = m_bytes.data();
    qsizetype e = m_pos;
    long inner = 0;
    bool atFieldStart = true;
    bool quoted = false;
    // The bounds of the layout are judged on the bytes, before the line is
    // decoded or split (a CR before the line end is not counted).
    const qsizetype longest = m_limits.maxBytes > 0 ? m_pos + m_limits.maxBytes + 1 : m_end;
    size_t tabs = 0;
    for (; e < m_end; ++e) {
        // With a bound of 153 and a record at offset 0, the text may fill 0 to 152, a CR 153 and
        // the line end 154, which is the value of longest. Stopping here keeps an unclosed quote
        // from running on to the end of the member.
        if (e > longest) {
            m_failed = true;
            if (err)
                *err = TabTextError{m_member, m_line, 0, QString(), tabLineTooLongReason(m_limits.maxBytes)};
            return false;
        }
        const char c = b[e];
        if (quoted) {
            if (c == '"') {
                if (e + 1 < m_end && b[e + 1] == '"')
                    ++e;
                else
                    quoted = false;
            } else if (c == '\n') {
                // A line end inside quotes belongs to the value, so it does not end the record but
                // must still be counted for later line numbers.
                ++inner;
            }
            continue;
        }
        if (atFieldStart && c == '"') {
            quoted = true;
            atFieldStart = false;
            continue;
        }
        // Only a tab starts a new field, so a quote in mid-field is an ordinary character: 5" pipe
        // stays one unquoted value and its line end still ends the record.
        atFieldStart = c == '\t';
        if (c == '\n')
            break;
        // Split no further than the layout's fields and one more: a line
        // with more than that is refused without counting on.
        if (atFieldStart && m_limits.fields > 0 && ++tabs > m_limits.fields) {
            m_failed = true;
            if (err)
                *err = TabTextError{m_member, m_line, 0, QString(),
                                    tabFieldCountReason(m_limits.fields, m_limits.fields + 1, true)};
            return false;
        }
    }
    qsizetype stop = e;
    // Only the CR directly before the line end is dropped. The last record needs no such step,
    // because open() has already moved m_end before its line end.
    if (e < m_end && stop > m_pos && b[stop - 1] == '\r')
        --stop;   // CR LF
    // The loop leaves room for a CR, so a line one byte too long without a CR gets past it and is
    // caught by this exact check.
    if (m_limits.maxBytes > 0 && stop - m_pos > m_limits.maxBytes) {
        m_failed = true;
        if (err)
            *err = TabTextError{m_member, m_line, 0, QString(), tabLineTooLongReason(m_limits.maxBytes)};
        return false;
    }
    const QByteArrayView raw(b + m_pos, stop - m_pos);
    // Position and line number move on before the record is decoded, as the messages below use
    // m_line and not m_physical.
    m_pos = e < m_end ? e + 1 : m_end;
    m_physical += inner + 1;

    auto fail = [&](int column, const QString &reason) {
        m_failed = true;
        if (err)
            *err = TabTextError{m_member, m_line, column, QString(), reason};
        return false;
    };
    if (const void *nul = std::memchr(raw.data(), 0, static_cast<size_t>(raw.size()))) {
        long line;
        int column;
        // raw begins at the record's start, so the column found is right for the message, while
        // the line would count from 1 and is not used.
        locateByte(raw, static_cast<const char *>(nul) - raw.data(), &line, &column);
        return fail(column, QStringLiteral("含有空字符，不是文本文件"));
    }
    CodecError ce;
    std::optional<QString> text = fromGb18030(raw, &ce);
    if (!text) {
        long line;
        int column;
        locateByte(raw, ce.offset, &line, &column);
        return fail(column, QStringLiteral("含有不是GBK编码的字节"));
    }
    // The decoded text must live in the member and not in a local, since the field views handed
    // out point into it.
    m_record = std::move(*text);

    const QChar *s = m_record.constData();
    const qsizetype end = m_record.size();
    qsizetype pos = 0;
    // Each turn takes one field. A tab at the very end leaves pos equal to end and the loop goes
    // round once more, so that a line of "a" and a tab gives two fields, the second empty.
    for (;;) {
        const int column = static_cast<int>(fields.size()) + 1;
        if (pos < end && s[pos] == u'"') {
            const qsizetype start = pos + 1;
            qsizetype i = start;
            bool doubled = false;
            bool closed = false;
            while (i < end) {
                if (s[i] == u'"') {
                    if (i + 1 < end && s[i + 1] == u'"') {
                        doubled = true;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                ++i;
            }
            if (!closed)
                return fail(column, QStringLiteral("引号没有结束"));
            const QStringView inside(s + start, i - start);
            // Only a value with doubled quotes needs a text of its own; other quoted values are
            // viewed in place. "a""b" is stored in m_unquoted as a"b.
            if (doubled) {
                m_unquoted.push_back(unquote(inside));
                fields.push_back(m_unquoted.back());
            } else {
                fields.push_back(inside);
            }
            pos = i + 1;
            if (pos >= end)
                return true;
            if (s[pos] == u'\t') {
                ++pos;
                continue;
            }
            // After the closing quote only a tab or the end of the record may follow, so "ab"c is
            // refused and not joined to abc.
            return fail(column, QStringLiteral("引号后面有多余的字符"));
        }
        qsizetype i = pos;
        while (i < end && s[i] != u'\t')
            ++i;
        fields.push_back(QStringView(s + pos, i - pos));
        if (i >= end)
            return true;
        pos = i + 1;
    }
}

// Turns one field into a value of the column's type. Blank numbers and dates become null, but an
// empty text stays a text. On success out->text refers to the field, so it must not outlive the
// record; parseTabValue() makes the copy.
bool parseTabField(QStringView text, const TabColumn &col, TabValue *out, QString *reason) {
    switch (col.type) {
    case ColType::Char:
    case ColType::LongVarchar: {
        qsizetype len = 0;
        if (!gbkFits(text, textWidth(col), &len)) {
            if (reason)
                *reason = QStringLiteral("长度为%1字节，超过了规定的%2字节").arg(len).arg(textWidth(col));
            return false;
        }
        out->kind = TabValue::Text;
        out->text = text;
        return true;
    }
    case ColType::Integer:
    case ColType::Numeric: {
        double v = 0;
        switch (parseNumberText(text, col.type, col.width, col.scale, &v, reason)) {
        case NumberText::Blank:
            out->kind = TabValue::Null;
            return true;
        case NumberText::NotANumber:
            if (reason)
                *reason = QStringLiteral("“%1”不是数字").arg(messageHead(text));
            return false;
        // The reason has already been set by parseNumberText().
        case NumberText::DoesNotFit:
            return false;
        case NumberText::Number:
            break;
        }
        if (col.type == ColType::Integer) {
            out->kind = TabValue::Integer;
            // The value has passed the check for whole numbers in 32-bit range, so rounding only
            // turns the double into an integer: "12.00" gives 12.
            out->integer = std::llround(v);
        } else {
            out->kind = TabValue::Number;
            out->number = v;
        }
        return true;
    }
    case ColType::Date: {
        if (text.trimmed().isEmpty()) {
            out->kind = TabValue::Null;
            return true;
        }
        const QDate d = parseIsoDate(text);
        if (!d.isValid()) {
            if (reason)
                *reason = QStringLiteral("“%1”不是有效的日期（应为YYYY-MM-DD）").arg(messageHead(text));
            return false;
        }
        out->kind = TabValue::Date;
        out->date = d;
        return true;
    }
    }
    return false;
}

// The owning form of parseTabField(). With a null out the field is checked only.
bool parseTabValue(QStringView text, const TabColumn &col, QVariant *out, QString *reason) {
    TabValue v;
    if (!parseTabField(text, col, &v, reason))
        return false;
    if (!out)
        return true;
    // An empty text is stored as a string that is not null, which keeps it apart from the invalid
    // QVariant that stands for a null number or date.
    switch (v.kind) {
    case TabValue::Null:
        *out = QVariant();
        break;
    case TabValue::Text:
        *out = v.text.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(v.text.toString());
        break;
    case TabValue::Integer:
        *out = QVariant(static_cast<qlonglong>(v.integer));
        break;
    case TabValue::Number:
        *out = QVariant(v.number);
        break;
    case TabValue::Date:
        *out = QVariant(v.date);
        break;
    }
    return true;
}

// All or nothing: the first bad record or field ends the reading with err filled in, and the rows
// read so far are dropped.
std::optional<TabTextRows> readTabText(QByteArrayView bytes, const TabLayout &layout, const QString &member,
                                       TabTextError *err) {
    TabTextParser parser;
    if (!parser.open(bytes, member, err, tabLineLimits(layout)))
        return std::nullopt;
    TabTextRows out;
    out.emptyFile = parser.isEmptyFile();
    std::vector<QStringView> fields;
    while (parser.next(fields, err)) {
        // Checked before the fields are converted, because the loop below indexes the layout by
        // field number.
        if (fields.size() != layout.size()) {
            if (err)
                *err = TabTextError{member, parser.lineNumber(), 0, QString(),
                                    tabFieldCountReason(layout.size(), fields.size(), false)};
            return std::nullopt;
        }
        QVariantList row;
        row.reserve(static_cast<qsizetype>(layout.size()));
        for (size_t i = 0; i < fields.size(); ++i) {
            QVariant v;
            QString reason;
            if (!parseTabValue(fields[i], layout[i], &v, &reason)) {
                if (err)
                    *err = TabTextError{member, parser.lineNumber(), static_cast<int>(i) + 1, layout[i].name, reason};
                return std::nullopt;
            }
            row.append(std::move(v));
        }
        out.rows.push_back(std::move(row));
    }
    // The loop also ends when next() fails, so without this test a broken member would be returned
    // as a shorter table.
    if (parser.failed())
        return std::nullopt;
    return out;
}

// ---- the screen ------------------------------------------------------------

TabTextScreen::TabTextScreen(const TabLayout &layout, const QString &member)
    : m_limits(tabLineLimits(layout)), m_member(member) {}

// The refusal is final: feed() returns false from then on and leaves its why untouched, so the
// caller should keep the first message.
bool TabTextScreen::refuse(long line, int column, const QString &reason, QString *why) {
    m_failed = true;
    if (why)
        *why = TabTextError{m_member, line, column, QString(), reason}.message();
    return false;
}

// The end of a line outside quotes: the line ends of blank lines are
// counted until the next line with text.
bool TabTextScreen::endLine(QString *why) {
    // A line is blank when it has no bytes but a CR and no tab. Each blank CR LF line adds 2 to
    // m_blank, so with a bound of 153 the 77th in a row (154) is refused, and the line named is
    // the first of the run.
    const qsizetype content = m_bytes - (m_cr ? 1 : 0);
    if (content == 0 && m_fields == 1) {
        if (m_blank == 0)
            m_blankLine = m_physical;
        m_blank += m_bytes + 1;
        if (m_limits.maxBytes > 0 && m_blank > m_limits.maxBytes)
            return refuse(m_blankLine, 0, QStringLiteral("空行过多"), why);
    } else {
        m_blank = 0;
    }
    ++m_physical;
    m_recordLine = m_physical;
    m_fields = 1;
    m_bytes = 0;
    m_cr = false;
    m_atFieldStart = true;
    return true;
}

// A piece of a line outside quotes, without a quote or a line end, byte by
// byte: the bound it breaks first is the one named.
bool TabTextScreen::screenPiece(const char *p, const char *const end, QString *why) {
    const qsizetype longest = m_limits.maxBytes > 0 ? m_limits.maxBytes + 1 : -1;   // with a CR
    for (; p < end; ++p) {
        if (++m_bytes > longest && longest >= 0)
            return refuse(m_recordLine, 0, tabLineTooLongReason(m_limits.maxBytes), why);
        // Both flags describe the last byte taken, which may be the last of this feed(); endLine()
        // and the quote test read them later.
        m_cr = *p == '\r';
        m_atFieldStart = *p == '\t';
        if (m_atFieldStart && ++m_fields > m_limits.fields + 1 && m_limits.fields > 0)
            return refuse(m_recordLine, 0, tabFieldCountReason(m_limits.fields, m_limits.fields + 1, true), why);
    }
    return true;
}

// The bytes are taken a piece at a time, as they would be judged one by
// one: inside quotes up to the next quote (its line ends counted), outside
// up to the next quote or line end (its bytes and tabs counted, its last
// byte noted).  A piece that breaks a bound goes byte by byte.
bool TabTextScreen::feed(QByteArrayView bytes, QString *why) {
    if (m_failed)
        return false;
    const qsizetype longest = m_limits.maxBytes > 0 ? m_limits.maxBytes + 1 : -1;   // with a CR
    auto find = [](const char *from, const char *to, char c) {
        const void *at = std::memchr(from, c, static_cast<size_t>(to - from));
        return at ? static_cast<const char *>(at) : to;
    };
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    const char *lineEnd = nullptr;   // the next line end at or after p, or end
    while (p < end) {
        if (m_quoted) {
            // Whether a quote closes the value or is the first of a pair depends on the byte after
            // it, which may only come with the next feed(). m_quoteSeen holds the question open
            // until then.
            if (!m_quoteSeen) {
                const char *quote = find(p, end, '"');
                m_physical += static_cast<long>(std::count(p, quote, '\n'));
                m_bytes += quote - p;
                if (quote < end) {
                    m_quoteSeen = true;
                    ++m_bytes;
                    ++quote;
                }
                p = quote;
                if (longest >= 0 && m_bytes > longest)
                    return refuse(m_recordLine, 0, tabLineTooLongReason(m_limits.maxBytes), why);
                continue;
            }
            m_quoteSeen = false;
            if (*p == '"') {   // a doubled quote
                ++p;
                if (++m_bytes > longest && longest >= 0)
                    return refuse(m_recordLine, 0, tabLineTooLongReason(m_limits.maxBytes), why);
                continue;
            }
            // No byte is consumed here: *p is the one after the closing quote and is judged below
            // as text outside quotes.
            m_quoted = false;   // the value ended at the quote before
        }
        // The line end found is kept while p has not passed it, so a line with many quotes is not
        // searched to its end again for each one.
        if (!lineEnd || lineEnd < p)
            lineEnd = find(p, end, '\n');
        const char *const pieceEnd = find(p, lineEnd, '"');
        const qsizetype length = pieceEnd - p;
        const auto tabs = static_cast<size_t>(std::count(p, pieceEnd, '\t'));
        // The counts for the whole piece only tell that some bound breaks; screenPiece() repeats
        // it by bytes to find which breaks first. Nothing may be added to m_bytes or m_fields
        // before that, or the piece would count twice.
        if ((longest >= 0 && m_bytes + length > longest) ||
            (m_limits.fields > 0 && m_fields + tabs > m_limits.fields + 1)) {
            if (!screenPiece(p, pieceEnd, why))
                return false;
        } else if (length > 0) {
            m_bytes += length;
            m_fields += tabs;
            m_cr = pieceEnd[-1] == '\r';
            m_atFieldStart = pieceEnd[-1] == '\t';
        }
        p = pieceEnd;
        if (p == end)
            break;
        if (*p++ == '\n') {
            if (!endLine(why))
                return false;
            continue;
        }
        // A quote: it opens a quoted value at the start of a field.
        if (++m_bytes > longest && longest >= 0)
            return refuse(m_recordLine, 0, tabLineTooLongReason(m_limits.maxBytes), why);
        m_cr = false;
        // m_atFieldStart is still that of the byte before the quote, so it must be read before it
        // is cleared.
        if (m_atFieldStart)
            m_quoted = true;
        m_atFieldStart = false;
    }
    return true;
}

bool TabTextScreen::finish(QString *why) {
    // What is left (an unclosed quote, a line of too few fields) is the
    // reader's to name.
    return !m_failed;
}

// ---- writing ---------------------------------------------------------------

bool appendTabField(QByteArray &out, QStringView text, qsizetype *badIndex) {
    // Quotes are added only where the parser needs them: for a leading quote, a tab, or a line
    // end. A quote further in is written as it is, since the parser takes it as plain text.
    bool quote = !text.isEmpty() && text.front() == u'"';
    if (!quote) {
        for (QChar c : text) {
            if (c == u'\t' || c == u'\n' || c == u'\r') {
                quote = true;
                break;
            }
        }
    }
    if (!quote)
        return appendGbk(out, text, badIndex);
    QString inner;
    inner.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        inner += text[i];
        if (text[i] == u'"')
            inner += u'"';
    }
    const qsizetype at = out.size();
    out += '"';
    qsizetype bad = -1;
    if (!appendGbk(out, inner, &bad)) {
        // Takes back the opening quote and whatever was appended after it, so a refused field
        // leaves out as it was.
        out.truncate(at);
        if (badIndex) {
            // Map back over the doubled quotes.
            qsizetype k = 0;
            // For the text "a? with a bad third character, the doubled form is ""a? and bad is 3.
            // The quote counts 2 and the a 1, which brings i to 2, the index in the caller's text.
            qsizetype i = 0;
            for (; i < text.size() && k < bad; ++i)
                k += (text[i] == u'"') ? 2 : 1;
            *badIndex = i;
        }
        return false;
    }
    out += '"';
    return true;
}

// Fixed notation without needless zeros: at scale 2, 12.5 gives "12.5" and 3 gives "3". An
// infinite or NaN value gives an empty result, which reads back as null.
QByteArray formatPlainNumber(double v, int scale) {
    if (!std::isfinite(v))
        return QByteArray();
    QByteArray s = QByteArray::number(v, 'f', std::max(0, scale));
    // Zeros are cut only after a decimal point; without this test 100 at scale 0 would become 1.
    if (s.contains('.')) {
        qsizetype n = s.size();
        while (n > 0 && s[n - 1] == '0')
            --n;
        if (n > 0 && s[n - 1] == '.')
            --n;
        s.truncate(n);
    }
    // A small negative number rounds to this: -0.001 at scale 2 is "-0.00", then "-0" after the
    // cut.
    if (s == "-0")
        s = "0";
    return s;
}

// A null gives an empty text, so in a text column a null and an empty string are written alike and
// both read back as empty.
QString tabValueText(const QVariant &value, const TabColumn &col) {
    if (!value.isValid() || value.isNull())
        return QString();
    switch (col.type) {
    case ColType::Char:
    case ColType::LongVarchar:
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return value.toString();
    case ColType::Integer:
    case ColType::Numeric: {
        const int scale = col.type == ColType::Integer ? 0 : col.scale;
        if (value.typeId() == QMetaType::QString) {
            std::optional<double> d = parsePlainDecimal(value.toString());
            // A string that is no plain decimal is passed on unchanged, so the file shows what was
            // stored and not a 0.
            return d ? QString::fromLatin1(formatPlainNumber(*d, scale)) : value.toString();
        }
        // Integers are written directly, because a double cannot hold every 64-bit value exactly.
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            return QString::number(value.toLongLong());
        return QString::fromLatin1(formatPlainNumber(value.toDouble(), scale));
    }
    case ColType::Date:
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        return value.toString();
    }
    return value.toString();
}

std::optional<QByteArray> writeTabText(const std::vector<QVariantList> &rows, const TabLayout &layout,
                                       const QString &member, TabTextError *err) {
    QByteArray out;
    long rowNo = 0;
    for (const QVariantList &row : rows) {
        ++rowNo;
        for (size_t i = 0; i < layout.size(); ++i) {
            if (i > 0)
                out += '\t';
            // A row shorter than the layout is filled up with nulls; values beyond the layout are
            // not written.
            const QVariant v = static_cast<qsizetype>(i) < row.size() ? row[static_cast<qsizetype>(i)] : QVariant();
            const QString text = tabValueText(v, layout[i]);
            qsizetype bad = -1;
            if (!appendTabField(out, text, &bad)) {
                if (err) {
                    // A character outside the basic plane takes two QChars, and both are needed to
                    // show it in the message.
                    const qsizetype n = (text[bad].isHighSurrogate() && bad + 1 < text.size()) ? 2 : 1;
                    *err = TabTextError{member, rowNo, static_cast<int>(i) + 1, layout[i].name,
                                        QStringLiteral("字符“%1”不能用GBK编码").arg(text.mid(bad, n))};
                }
                return std::nullopt;
            }
        }
        out += "\r\n";
    }
    return out;
}

// ---- values ----------------------------------------------------------------

std::optional<double> parsePlainDecimal(QStringView text) {
    text = text.trimmed();
    char buf[64];
    qsizetype n = 0;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        // A plus sign is skipped and not copied, because std::from_chars does not accept one.
        if (text[i] == u'-')
            buf[n++] = '-';
        ++i;
    }
    int digits = 0;
    int points = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Only digits and points get through, so exponents, grouping commas, "inf" and "nan" are
        // refused here, before std::from_chars sees them.
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.')
            ++points;
        else
            return std::nullopt;
        if (n >= static_cast<qsizetype>(sizeof buf))
            return std::nullopt;   // far more digits than any column holds
        buf[n++] = static_cast<char>(c);
    }
    if (digits == 0 || points > 1)
        return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(buf, buf + n, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Writes to out, which must not be null, only when it returns Number. reason is set only for
// DoesNotFit; for NotANumber the caller words the message.
NumberText parseNumberText(QStringView text, ColType type, int precision, int scale, double *out,
                           QString *reason) {
    if (text.trimmed().isEmpty())
        return NumberText::Blank;
    std::optional<double> v = parsePlainDecimal(text);
    if (!v)
        return NumberText::NotANumber;
    // The decimals as written: a digit other than 0 beyond the scale would
    // be rounded away, so the value does not fit.
    const QStringView t = text.trimmed();
    const qsizetype point = t.indexOf(u'.');
    if (point >= 0) {
        const int keep = type == ColType::Integer ? 0 : std::max(0, scale);
        // The scan starts after the decimals that may be kept. At scale 2, "1.250" has only a 0
        // left and passes, while "1.255" has a 5 and is refused.
        for (qsizetype i = point + 1 + keep; i < t.size(); ++i) {
            if (t[i] != u'0') {
                if (reason)
                    *reason = type == ColType::Integer ? QStringLiteral("应为整数")
                                                       : QStringLiteral("小数位数超过了%1位").arg(keep);
                return NumberText::DoesNotFit;
            }
        }
    }
    if (!numberFits(*v, type, precision, scale, reason))
        return NumberText::DoesNotFit;
    *out = *v;
    return NumberText::Number;
}

// Checks a number against its column without changing it. For Numeric, precision counts all digits
// and scale those after the point; a precision of 0 or less sets no bound on size. Types other
// than Integer and Numeric pass.
bool numberFits(double v, ColType type, int precision, int scale, QString *reason) {
    if (type == ColType::Integer) {
        if (std::abs(v - std::round(v)) > 1e-9) {
            if (reason)
                *reason = QStringLiteral("应为整数");
            return false;
        }
        if (std::round(v) > 2147483647.0 || std::round(v) < -2147483648.0) {
            if (reason)
                *reason = QStringLiteral("超出了整数的范围");
            return false;
        }
        return true;
    }
    if (type != ColType::Numeric)
        return true;
    const double factor = std::pow(10.0, scale);
    const double scaled = v * factor;
    // The scaled value is compared with a tolerance because decimals are rarely exact in binary:
    // 0.29 * 100 comes out just under 29 and must still count as two decimals. The relative part
    // lets the tolerance grow with large values.
    if (std::abs(scaled - std::round(scaled)) > std::max(1e-6, std::abs(scaled) * 1e-12)) {
        if (reason)
            *reason = QStringLiteral("小数位数超过了%1位").arg(scale);
        return false;
    }
    if (precision > 0) {
        // Numeric(5,2) leaves three digits before the point, so the limit is 1000: 999.99 fits and
        // 1000 does not.
        const double limit = std::pow(10.0, precision - scale);
        if (std::abs(std::round(scaled) / factor) >= limit) {
            if (reason)
                *reason = QStringLiteral("整数部分超过了%1位").arg(precision - scale);
            return false;
        }
    }
    return true;
}

// Accepts exactly YYYY-MM-DD, optionally followed by a midnight time: "2024-03-05 00:00:00.000" is
// taken, "2024-03-05T08:30:00" and "2024-3-5" are not. Failure is an invalid QDate, so callers
// test isValid().
QDate parseIsoDate(QStringView text) {
    text = text.trimmed();
    if (text.size() > 10) {
        // Only a time of midnight may follow: a date with any other time,
        // or with anything else after it, would lose what follows.
        QStringView rest = text.mid(10);
        if (!(rest.front() == u' ' || rest.front() == u'T'))
            return QDate();
        rest = rest.mid(1);
        if (rest.size() < 8 || rest.left(8) != u"00:00:00")
            return QDate();
        rest = rest.mid(8);
        if (!rest.isEmpty()) {
            if (rest.front() != u'.' || rest.size() < 2)
                return QDate();
            for (QChar c : rest.mid(1))
                if (c != u'0')
                    return QDate();
        }
        text = text.left(10);
    }
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return QDate();
    auto num = [&](qsizetype from, qsizetype n) {
        int v = 0;
        for (qsizetype i = from; i < from + n; ++i) {
            const char16_t c = text[i].unicode();
            // QChar holds many digits besides 0 to 9, so the range is tested directly; -1 marks a
            // part that is no number.
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const int y = num(0, 4);
    const int m = num(5, 2);
    const int d = num(8, 2);
    if (y < 0 || m < 0 || d < 0)
        return QDate();
    // QDate itself judges the calendar: for 2023-02-30 it is invalid, which the caller sees as for
    // malformed text.
    return QDate(y, m, d);
}

} // namespace rt
