/*
 * Writes a dBASE table and, when a field has type 'M', the memo file beside it. The calls go open,
 * addRecord for each row, then finish; discard closes and deletes whatever was created. Rows and
 * memo text collect in two memory buffers that flush empties into the files once either reaches 1
 * MiB. The record count and the next free memo block are known only at the end, so open leaves
 * zeros for them and finish goes back to fill them in. A refused row leaves the buffers and
 * counters as they were.
 */
#include "formats/dbasewriter.h"

#include "formats/codec.h"
#include "formats/tabtext.h"

#include <QFileInfo>

#include <cstring>

namespace rt {
namespace {

// Memo text starts on a multiple of this size, and a record refers to it by block number: block 3
// begins at byte 1536.
constexpr int kBlock = 512;

// Stored low byte first whatever the host order: 0x0201 becomes 01 02 00 00.
void putLe32(char *p, quint32 v) {
    p[0] = static_cast<char>(v & 0xff);
    p[1] = static_cast<char>((v >> 8) & 0xff);
    p[2] = static_cast<char>((v >> 16) & 0xff);
    p[3] = static_cast<char>((v >> 24) & 0xff);
}

// Only the low 16 bits are kept, so v has to be below 65536.
void putLe16(char *p, quint32 v) {
    p[0] = static_cast<char>(v & 0xff);
    p[1] = static_cast<char>((v >> 8) & 0xff);
}

// Dates are stored as eight digits and memo fields as a ten-character block number, so the
// caller's length is ignored for both.
int fieldLength(const DbaseField &f) {
    switch (f.type) {
    case 'D':
        return 8;
    case 'M':
        return 10;
    default:
        return f.length;
    }
}

// Shows the bare file name without its directory. Call it before another operation on f replaces
// the error.
QString fileError(const QFile &f) { return QStringLiteral("不能写入文件 %1：%2").arg(QFileInfo(f.fileName()).fileName(), f.errorString()); }

} // namespace

// Finds the longest prefix of at most n bytes that does not split a character. It has to walk from
// the start, because a trail byte can look like a lead byte or like ASCII. With three two-byte
// characters and n = 5, it stops at 4.
qsizetype gbkCutLength(const QByteArray &gbk, qsizetype n) {
    if (gbk.size() <= n)
        return gbk.size();
    qsizetype i = 0;
    while (i < gbk.size()) {
        const qsizetype step = static_cast<unsigned char>(gbk[i]) >= 0x81 ? 2 : 1;
        if (i + step > n)
            break;
        i += step;
    }
    return i;
}

// Names are compared without case because open writes them in upper case. "department_code"
// becomes "department"; if that is taken, the tail replaces the last character, giving
// "departmen1", and a two-digit tail gives "departme10".
QString dbaseFieldName(const QString &column, const std::vector<DbaseField> &before) {
    auto taken = [&](const QString &name) {
        for (const DbaseField &f : before)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QString name = column.left(10);
    for (int n = 1; taken(name) && n < 1000; ++n) {
        const QString tail = QString::number(n);
        name = column.left(10 - tail.size()) + tail;
    }
    return name;
}

DbaseWriter::DbaseWriter(std::vector<DbaseField> fields, QDate stamp) : m_fields(std::move(fields)), m_stamp(stamp) {
    for (DbaseField &f : m_fields) {
        // The length is settled here once; the header and the record code then rely on f.length
        // for every type.
        f.length = fieldLength(f);
        if (f.type == 'M')
            m_hasMemo = true;
        m_recordLength += f.length;
    }
    // A fixed part of 32 bytes, 32 for each field and one end mark: three fields give 129.
    m_headerLength = 32 + 32 * static_cast<int>(m_fields.size()) + 1;
}

DbaseWriter::~DbaseWriter() = default;

// Returns false so that callers can report and leave in one statement. Field -1 means the error
// belongs to no single field.
bool DbaseWriter::fail(int field, const QString &why) {
    m_errorField = field;
    m_error = why;
    return false;
}

bool DbaseWriter::open(const QString &dbfPath, const QString &dbtPath) {
    m_dbf.setFileName(dbfPath);
    if (!m_dbf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(-1, fileError(m_dbf));
    if (m_hasMemo) {
        if (dbtPath.isEmpty())
            return fail(-1, QStringLiteral("没有给出备注文件的名字"));
        m_dbt.setFileName(dbtPath);
        if (!m_dbt.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(-1, fileError(m_dbt));
        // Block 0: the next free block, filled in by finish().
        QByteArray head(kBlock, '\0');
        if (m_dbt.write(head) != kBlock)
            return fail(-1, fileError(m_dbt));
    }
    QByteArray h(m_headerLength, '\0');
    // The first byte tells a reader whether a memo file goes with the table.
    h[0] = static_cast<char>(m_hasMemo ? 0x83 : 0x03);
    // The year is kept as an offset from 1900, so 2024 is stored as 124.
    h[1] = static_cast<char>(m_stamp.year() - 1900);
    h[2] = static_cast<char>(m_stamp.month());
    h[3] = static_cast<char>(m_stamp.day());
    // Placeholder for the record count, which finish overwrites at offset 4.
    putLe32(h.data() + 4, 0);
    putLe16(h.data() + 8, static_cast<quint32>(m_headerLength));
    putLe16(h.data() + 10, static_cast<quint32>(m_recordLength));
    h[29] = static_cast<char>(kDbaseLanguageGbk);
    int at = 32;
    for (const DbaseField &f : m_fields) {
        // Ten characters at most in an 11-byte slot, so the zero fill always leaves a terminator.
        const QByteArray name = f.name.left(10).toLatin1().toUpper();
        std::memcpy(h.data() + at, name.constData(), static_cast<size_t>(name.size()));
        h[at + 11] = f.type;
        // A single byte, so 255 is the largest length it can hold.
        h[at + 16] = static_cast<char>(f.length);
        h[at + 17] = static_cast<char>(f.type == 'N' ? f.decimals : 0);
        at += 32;
    }
    // Marks the end of the field list; at is now the last byte of the header.
    h[at] = 0x0D;
    if (m_dbf.write(h) != h.size())
        return fail(-1, fileError(m_dbf));
    m_buf.reserve(1 << 20);
    return true;
}

bool DbaseWriter::addRecord(const std::vector<QString> &values) {
    m_errorField = -1;
    // These marks let refuse undo a half-built record. That works because flush runs only between
    // records, never inside one.
    const qsizetype start = m_buf.size();
    const qsizetype memoStart = m_memoBuf.size();
    const quint32 blockStart = m_nextBlock;
    const size_t cutsStart = m_cuts.size();
    auto refuse = [&](int field, const QString &why) {
        m_buf.truncate(start);
        m_memoBuf.truncate(memoStart);
        m_nextBlock = blockStart;
        m_cuts.resize(cutsStart);
        return fail(field, why);
    };
    // Each record opens with its deletion flag; a space means the record is live.
    m_buf += ' ';
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const DbaseField &f = m_fields[i];
        // Missing trailing values are written as blank fields, and surplus values are ignored.
        const QString v = i < values.size() ? values[i] : QString();
        const int fi = static_cast<int>(i);
        switch (f.type) {
        case 'C': {
            CodecError err;
            const std::optional<QByteArray> gbk = v.isEmpty() ? QByteArray() : toGbk(v, &err);
            if (!gbk)
                return refuse(fi, QStringLiteral("字段 %1 的值含有不能用GBK编码的字符").arg(f.name));
            qsizetype n = gbk->size();
            // Overlong text is shortened, not refused, and the cut is noted with a record number
            // counted from 1. Three two-byte characters in a field of 5 become 4 bytes and a
            // space.
            if (n > f.length) {
                n = gbkCutLength(*gbk, f.length);
                m_cuts.push_back({m_records + 1, fi, f.name, gbk->size()});
            }
            m_buf.append(gbk->constData(), n);
            m_buf.append(f.length - n, ' ');
            break;
        }
        case 'N': {
            QByteArray text;
            // An empty value stays all spaces, which keeps it distinct from zero.
            if (!v.trimmed().isEmpty()) {
                const std::optional<double> d = parsePlainDecimal(v.trimmed());
                if (!d)
                    return refuse(fi, QStringLiteral("字段 %1 的值“%2”不是数字").arg(f.name, v));
                text = formatPlainNumber(*d, f.decimals);
                // Pads the fraction to the declared decimals: with two of them, "12" becomes
                // "12.00" and "12.5" becomes "12.50".
                if (f.decimals > 0 && !text.contains('.'))
                    text += '.' + QByteArray(f.decimals, '0');
                else if (f.decimals > 0) {
                    const qsizetype dec = text.size() - text.indexOf('.') - 1;
                    if (dec < f.decimals)
                        text += QByteArray(f.decimals - dec, '0');
                }
                // Unlike text, a number is never cut, as losing digits would change its value.
                if (text.size() > f.length)
                    return refuse(fi, QStringLiteral("字段 %1 的值“%2”超出了%3位宽度").arg(f.name, v).arg(f.length));
            }
            m_buf.append(f.length - text.size(), ' ');
            m_buf += text;
            break;
        }
        case 'D': {
            if (v.trimmed().isEmpty()) {
                m_buf.append(8, ' ');
                break;
            }
            const QDate d = parseIsoDate(v.trimmed());
            if (!d.isValid())
                return refuse(fi, QStringLiteral("字段 %1 的值“%2”不是日期").arg(f.name, v));
            m_buf += d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
            break;
        }
        case 'M': {
            if (v.isEmpty()) {
                m_buf.append(10, ' ');
                break;
            }
            QString text = v;
            // Lone LF (and lone CR) become CR LF, the memo's line end.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            // CR LF pairs were collapsed first; otherwise each would end up as two line ends.
            text.replace(u'\r', u'\n');
            text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
            CodecError err;
            const std::optional<QByteArray> gbk = toGbk(text, &err);
            if (!gbk)
                return refuse(fi, QStringLiteral("字段 %1 的值含有不能用GBK编码的字符").arg(f.name));
            // This byte ends a memo, so inside the text it would hide the rest from a reader.
            if (gbk->contains('\x1A'))
                return refuse(fi, QStringLiteral("字段 %1 的值含有控制字符 0x1A，不能存入备注文件").arg(f.name));
            const QByteArray no = QByteArray::number(m_nextBlock);
            m_buf.append(10 - no.size(), ' ');
            m_buf += no;
            const qsizetype len = gbk->size() + 2;
            // Rounds up to whole blocks, counting the two end marks: 510 bytes of text fill one
            // block exactly, 511 take two.
            const qsizetype blocks = (len + kBlock - 1) / kBlock;
            m_memoBuf += *gbk;
            m_memoBuf += "\x1A\x1A";
            m_memoBuf.append(blocks * kBlock - len, '\0');
            m_nextBlock += static_cast<quint32>(blocks);
            break;
        }
        default:
            return refuse(fi, QStringLiteral("字段 %1 的类型不能写入").arg(f.name));
        }
    }
    ++m_records;
    // If this flush fails, m_errorField is still -1, which tells a file error from a refused
    // value.
    if (m_buf.size() >= (1 << 20) || m_memoBuf.size() >= (1 << 20))
        return flush();
    return true;
}

bool DbaseWriter::flush() {
    // A short write counts as failure too. Each buffer is cleared only after its write succeeded.
    if (!m_buf.isEmpty() && m_dbf.write(m_buf) != m_buf.size())
        return fail(-1, fileError(m_dbf));
    m_buf.clear();
    if (!m_memoBuf.isEmpty() && m_dbt.write(m_memoBuf) != m_memoBuf.size())
        return fail(-1, fileError(m_dbt));
    m_memoBuf.clear();
    return true;
}

bool DbaseWriter::finish() {
    if (!m_dbf.isOpen())
        return fail(-1, QStringLiteral("dBASE文件没有打开"));
    // The end-of-file mark follows the last record. It must be flushed before the seek below, or
    // the buffered rows would land in the header.
    m_buf += '\x1A';
    if (!flush())
        return false;
    char count[4];
    putLe32(count, static_cast<quint32>(m_records));
    if (!m_dbf.seek(4) || m_dbf.write(count, 4) != 4 || !m_dbf.flush())
        return fail(-1, fileError(m_dbf));
    m_dbf.close();
    // Closing can still bring up a write error, so success is reported only after this check.
    if (m_dbf.error() != QFileDevice::NoError)
        return fail(-1, fileError(m_dbf));
    if (m_hasMemo) {
        char next[4];
        // Block 0 receives the number of the first unused block.
        putLe32(next, m_nextBlock);
        if (!m_dbt.seek(0) || m_dbt.write(next, 4) != 4 || !m_dbt.flush())
            return fail(-1, fileError(m_dbt));
        m_dbt.close();
        if (m_dbt.error() != QFileDevice::NoError)
            return fail(-1, fileError(m_dbt));
    }
    return true;
}

// File names are set only by open, so files never opened are left alone. Called after finish, it
// deletes the finished files as well.
void DbaseWriter::discard() {
    if (m_dbf.isOpen())
        m_dbf.close();
    if (m_dbt.isOpen())
        m_dbt.close();
    if (!m_dbf.fileName().isEmpty())
        QFile::remove(m_dbf.fileName());
    if (!m_dbt.fileName().isEmpty())
        QFile::remove(m_dbt.fileName());
}

} // namespace rt
