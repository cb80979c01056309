// The compound-document container comes from libgsf; the records of the
// workbook stream are written here.  glib goes before Qt, whose keyword
// macros would clash with it.
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include "formats/xlswriter.h"

#include "formats/codec.h"
#include "runtime/fileops.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace rt {
namespace {

// Record numbers of the BIFF8 records written here.
enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kInterfaceHdr = 0x00E1,
    kMms = 0x00C1,
    kInterfaceEnd = 0x00E2,
    kWriteAccess = 0x005C,
    kCodePage = 0x0042,
    kDsf = 0x0161,
    kTabId = 0x013D,
    kFnGroupCount = 0x009C,
    kWindowProtect = 0x0019,
    kProtect = 0x0012,
    kPassword = 0x0013,
    kProt4Rev = 0x01AF,
    kProt4RevPass = 0x01BC,
    kBackup = 0x0040,
    kHideObj = 0x008D,
    kWindow1 = 0x003D,
    kDateMode = 0x0022,
    kPrecision = 0x000E,
    kRefreshAll = 0x01B7,
    kBookBool = 0x00DA,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kUsesElfs = 0x0160,
    kBoundSheet = 0x0085,
    kCountry = 0x008C,
    kSst = 0x00FC,
    kExtSst = 0x00FF,
    kContinue = 0x003C,
    kCalcMode = 0x000D,
    kCalcCount = 0x000C,
    kRefMode = 0x000F,
    kIteration = 0x0011,
    kDelta = 0x0010,
    kSaveRecalc = 0x005F,
    kPrintHeaders = 0x002A,
    kPrintGridlines = 0x002B,
    kGridSet = 0x0082,
    kGuts = 0x0080,
    kDefaultRowHeight = 0x0225,
    kWsBool = 0x0081,
    kDefColWidth = 0x0055,
    kColInfo = 0x007D,
    kDimensions = 0x0200,
    kRow = 0x0208,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kRk = 0x027E,
    kWindow2 = 0x023E,
};

constexpr int kMaxRecordData = 8224;
constexpr quint16 kDefaultCellXf = 15;
constexpr quint16 kDateCellXf = 16;
constexpr quint16 kDateFormat = 164;   // first number of the user formats
constexpr int kRowBlock = 32;
// Streams below this size would go to the container's short-stream area,
// which some readers handle badly; the workbook is padded past it.
constexpr int kMinStreamSize = 4096;

class Bytes {
public:
    void u8(quint8 v) { m_b.append(static_cast<char>(v)); }
    void u16(quint16 v) {
        u8(static_cast<quint8>(v));
        u8(static_cast<quint8>(v >> 8));
    }
    void u32(quint32 v) {
        u16(static_cast<quint16>(v));
        u16(static_cast<quint16>(v >> 16));
    }
    void f64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(static_cast<quint32>(bits));
        u32(static_cast<quint32>(bits >> 32));
    }
    void utf16(QStringView s) {
        for (QChar c : s)
            u16(c.unicode());
    }
    // XLUnicodeString: a 16-bit length, the flags byte (1: two bytes a
    // character) and the characters.
    void longString(QStringView s) {
        u16(static_cast<quint16>(s.size()));
        u8(1);
        utf16(s);
    }
    // ShortXLUnicodeString: the same with an 8-bit length.
    void shortString(QStringView s) {
        u8(static_cast<quint8>(s.size()));
        u8(1);
        utf16(s);
    }
    void fill(int n, char c = '\0') { m_b.append(n, c); }
    qsizetype size() const { return m_b.size(); }
    const QByteArray &data() const { return m_b; }

private:
    QByteArray m_b;
};

// The stream as a sequence of records.
class Stream {
public:
    void record(quint16 id, const Bytes &body = {}) { record(id, body.data()); }
    void record(quint16 id, const QByteArray &body) {
        Q_ASSERT(body.size() <= kMaxRecordData);
        Bytes header;
        header.u16(id);
        header.u16(static_cast<quint16>(body.size()));
        m_raw.append(header.data());
        m_raw.append(body);
    }
    void u16Record(quint16 id, quint16 v) {
        Bytes b;
        b.u16(v);
        record(id, b);
    }
    qsizetype pos() const { return m_raw.size(); }
    QByteArray &raw() { return m_raw; }

private:
    QByteArray m_raw;
};

Bytes bofBody(quint16 type) {
    Bytes b;
    b.u16(0x0600);   // BIFF8
    b.u16(type);     // 0x0005 workbook globals, 0x0010 worksheet
    b.u16(0x0DBB);   // build
    b.u16(0x07CC);   // year
    b.u32(0x00000041);
    b.u32(0x00000006);
    return b;
}

Bytes fontBody() {
    Bytes b;
    b.u16(220);      // 11 point, in twips
    b.u16(0);        // no attributes
    b.u16(0x7FFF);   // automatic colour
    b.u16(400);      // normal weight
    b.u16(0);        // no super-/subscript
    b.u8(0);         // no underline
    b.u8(0);         // family
    b.u8(134);       // GB2312 character set
    b.u8(0);
    b.shortString(u"宋体");
    return b;
}

// An XF record: font 0, the number format, style or cell, and Excel's
// default alignment, borders and pattern.
Bytes xfBody(quint16 format, bool style, quint8 usedAttributes) {
    Bytes b;
    b.u16(0);        // font
    b.u16(format);
    b.u16(style ? 0xFFF5 : 0x0001);   // locked; a style XF has no parent
    b.u8(0x20);      // aligned to the bottom
    b.u8(0);         // no rotation
    b.u8(0);         // no indent
    b.u8(usedAttributes);
    b.u32(0);        // no borders
    b.u32(0);
    b.u16(0x20C0);   // pattern colours: window text on window background
    return b;
}

// Excel's column width unit is 1/256 of a character; the widest cell of a
// column, counted in GBK bytes (a Chinese character takes two), sets it.
quint16 columnWidth(int chars) {
    const int w = std::clamp(chars + 2, 10, 80);
    return static_cast<quint16>(w * 256);
}

// The text a number shows in General format, near enough for a width.
int numberWidth(double v) { return static_cast<int>(QString::number(v, 'g', 15).size()); }

// An integer Excel can hold in a 30-bit RK value.
bool rkInteger(double v, qint32 &out) {
    if (v != std::floor(v) || v < -(1 << 29) || v >= (1 << 29))
        return false;
    out = static_cast<qint32>(v);
    return true;
}

bool validSheetName(const QString &name) {
    if (name.isEmpty() || name.size() > 31 || name.startsWith(u'\'') || name.endsWith(u'\''))
        return false;
    for (QChar c : name)
        if (QStringView(u"[]:*?/\\").contains(c) || c.unicode() < 0x20)
            return false;
    return true;
}

void initGsf() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

} // namespace

XlsWriter::XlsWriter(const QString &sheetName) : m_sheetName(sheetName) {}

bool XlsWriter::inSheet(int row, int column) const {
    if (row >= 0 && row < kMaxRows && column >= 0 && column < kMaxColumns)
        return true;
    m_error = QStringLiteral("第 %1 行第 %2 列超出了工作表的范围（最多 %3 行、%4 列）")
                  .arg(row + 1)
                  .arg(column + 1)
                  .arg(kMaxRows)
                  .arg(kMaxColumns);
    return false;
}

bool XlsWriter::place(int row, int column, Cell cell) {
    if (!inSheet(row, column))
        return false;
    m_cells[{row, column}] = std::move(cell);
    return true;
}

bool XlsWriter::setText(int row, int column, const QString &text) {
    if (text.size() > kMaxTextLength) {
        m_error = QStringLiteral("第 %1 行第 %2 列的内容过长（%3 个字符，一个单元格最多 %4 个）")
                      .arg(row + 1)
                      .arg(column + 1)
                      .arg(text.size())
                      .arg(kMaxTextLength);
        return false;
    }
    if (text.isEmpty()) {
        if (!inSheet(row, column))
            return false;
        clear(row, column);
        return true;
    }
    return place(row, column, {Kind::Text, text, 0});
}

bool XlsWriter::setNumber(int row, int column, double value) {
    if (!std::isfinite(value)) {
        m_error = QStringLiteral("第 %1 行第 %2 列不是有效的数值").arg(row + 1).arg(column + 1);
        return false;
    }
    return place(row, column, {Kind::Number, {}, value});
}

bool XlsWriter::setDate(int row, int column, const QDate &date) {
    // Excel counts days from 1899-12-30 (its 1900 system, for dates after
    // February 1900).
    static const QDate epoch(1899, 12, 30);
    if (!date.isValid() || date < QDate(1900, 3, 1) || date > QDate(9999, 12, 31)) {
        if (date.isNull())
            return setText(row, column, {});
        m_error = QStringLiteral("第 %1 行第 %2 列的日期 %3 不能写入工作表")
                      .arg(row + 1)
                      .arg(column + 1)
                      .arg(date.toString(Qt::ISODate));
        return false;
    }
    return place(row, column, {Kind::Date, {}, static_cast<double>(epoch.daysTo(date))});
}

bool XlsWriter::setValue(int row, int column, const QVariant &value) {
    if (value.isNull())
        return setText(row, column, {});
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return setNumber(row, column, value.toDouble());
    case QMetaType::QDate:
        return setDate(row, column, value.toDate());
    case QMetaType::QDateTime:
        return setDate(row, column, value.toDateTime().date());
    default:
        return setText(row, column, value.toString());
    }
}

void XlsWriter::clear(int row, int column) { m_cells.erase({row, column}); }

int XlsWriter::rowCount() const { return m_cells.empty() ? 0 : m_cells.rbegin()->first.first + 1; }

int XlsWriter::columnCount() const {
    int n = 0;
    for (const auto &[key, cell] : m_cells)
        n = std::max(n, key.second + 1);
    return n;
}

QByteArray XlsWriter::workbookStream() const {
    // The shared strings, in order of first use.
    QHash<QString, quint32> sstIndex;
    std::vector<const QString *> sst;
    quint32 textCells = 0;
    for (const auto &[key, cell] : m_cells) {
        if (cell.kind != Kind::Text)
            continue;
        ++textCells;
        if (!sstIndex.contains(cell.text)) {
            sstIndex.insert(cell.text, static_cast<quint32>(sst.size()));
            sst.push_back(&cell.text);
        }
    }

    Stream s;
    // ---- workbook globals
    s.record(kBof, bofBody(0x0005));
    s.u16Record(kInterfaceHdr, 1200);
    s.u16Record(kMms, 0);
    s.record(kInterfaceEnd);
    {
        Bytes b;
        b.longString(u"vemb10");
        b.fill(112 - static_cast<int>(b.size()), ' ');   // the user name, padded with blanks
        s.record(kWriteAccess, b);
    }
    s.u16Record(kCodePage, 1200);   // UTF-16
    s.u16Record(kDsf, 0);
    s.u16Record(kTabId, 1);
    s.u16Record(kFnGroupCount, 14);
    s.u16Record(kWindowProtect, 0);
    s.u16Record(kProtect, 0);
    s.u16Record(kPassword, 0);
    s.u16Record(kProt4Rev, 0);
    s.u16Record(kProt4RevPass, 0);
    s.u16Record(kBackup, 0);
    s.u16Record(kHideObj, 0);
    {
        Bytes b;
        b.u16(0x0168);   // position and size of the window, in twips
        b.u16(0x001E);
        b.u16(0x3A5C);
        b.u16(0x2328);
        b.u16(0x0038);   // horizontal and vertical scroll bars, sheet tabs
        b.u16(0);        // active sheet
        b.u16(0);        // first visible tab
        b.u16(1);        // selected sheets
        b.u16(0x0258);   // tab bar width
        s.record(kWindow1, b);
    }
    s.u16Record(kDateMode, 0);   // 1900 date system
    s.u16Record(kPrecision, 1);
    s.u16Record(kRefreshAll, 0);
    s.u16Record(kBookBool, 0);
    // Fonts 0 to 3 (Excel never has a font 4).
    for (int i = 0; i < 4; ++i)
        s.record(kFont, fontBody());
    {
        Bytes b;
        b.u16(kDateFormat);
        b.longString(u"yyyy-mm-dd");
        s.record(kFormat, b);
    }
    // The 15 style XFs and the default cell XF that every workbook has, then
    // the date cell XF.
    s.record(kXf, xfBody(0, true, 0x00));
    for (int i = 1; i < 15; ++i)
        s.record(kXf, xfBody(0, true, 0xF4));
    s.record(kXf, xfBody(0, false, 0x00));
    s.record(kXf, xfBody(kDateFormat, false, 0x04));
    {
        Bytes b;
        b.u16(0x8000);   // built-in style on XF 0
        b.u8(0);         // "Normal"
        b.u8(0xFF);
        s.record(kStyle, b);
    }
    s.u16Record(kUsesElfs, 0);
    const qsizetype boundSheetPos = s.pos();
    {
        Bytes b;
        b.u32(0);        // position of the sheet's BOF, filled in below
        b.u8(0);         // visible
        b.u8(0);         // worksheet
        b.shortString(m_sheetName);
        s.record(kBoundSheet, b);
    }
    {
        Bytes b;
        b.u16(86);       // China
        b.u16(86);
        s.record(kCountry, b);
    }
    // The shared string table, continued in CONTINUE records where it grows
    // past one record.  A string's header never splits; a string split
    // between records carries its flags byte again at the continuation.
    {
        const int bucketSize = std::max<int>(8, static_cast<int>((sst.size() + 127) / 128));
        Bytes ext;
        ext.u16(static_cast<quint16>(bucketSize));
        QByteArray rec;
        quint16 recId = kSst;
        Bytes head;
        head.u32(textCells);
        head.u32(static_cast<quint32>(sst.size()));
        rec = head.data();
        auto flush = [&] {
            s.record(recId, rec);
            rec.clear();
            recId = kContinue;
        };
        for (size_t i = 0; i < sst.size(); ++i) {
            const QString &str = *sst[i];
            // A string that does not fit in what is left of the record starts
            // the next one, so only a string longer than a record is ever
            // cut; readers differ in how well they join cut strings.
            const bool recordEmpty = rec.isEmpty() || (recId == kSst && rec.size() == 8);
            if (!recordEmpty && rec.size() + 3 + 2 * str.size() > kMaxRecordData)
                flush();
            if (i % static_cast<size_t>(bucketSize) == 0) {
                ext.u32(static_cast<quint32>(s.pos() + 4 + rec.size()));   // in the stream
                ext.u16(static_cast<quint16>(4 + rec.size()));             // in the record
                ext.u16(0);
            }
            Bytes h;
            h.u16(static_cast<quint16>(str.size()));
            h.u8(1);
            rec.append(h.data());
            qsizetype done = 0;
            while (done < str.size()) {
                const qsizetype room = (kMaxRecordData - rec.size()) / 2;
                if (room == 0) {
                    flush();
                    rec.append('\x01');
                    continue;
                }
                const qsizetype n = std::min(room, str.size() - done);
                Bytes chars;
                chars.utf16(QStringView(str).mid(done, n));
                rec.append(chars.data());
                done += n;
            }
        }
        flush();
        s.record(kExtSst, ext);
    }
    s.record(kEof);

    // ---- the worksheet
    const qsizetype sheetPos = s.pos();
    {
        QByteArray &raw = s.raw();
        const auto p = static_cast<quint32>(sheetPos);
        for (int i = 0; i < 4; ++i)
            raw[boundSheetPos + 4 + i] = static_cast<char>((p >> (8 * i)) & 0xFF);
    }
    s.record(kBof, bofBody(0x0010));
    s.u16Record(kCalcMode, 1);
    s.u16Record(kCalcCount, 100);
    s.u16Record(kRefMode, 1);
    s.u16Record(kIteration, 0);
    {
        Bytes b;
        b.f64(0.001);
        s.record(kDelta, b);
    }
    s.u16Record(kSaveRecalc, 1);
    s.u16Record(kPrintHeaders, 0);
    s.u16Record(kPrintGridlines, 0);
    s.u16Record(kGridSet, 1);
    {
        Bytes b;
        b.fill(8);
        s.record(kGuts, b);
    }
    {
        Bytes b;
        b.u16(0);
        b.u16(0x00FF);
        s.record(kDefaultRowHeight, b);
    }
    s.u16Record(kWsBool, 0x04C1);
    s.u16Record(kDefColWidth, 8);

    const int rows = rowCount();
    const int cols = columnCount();
    std::vector<int> widths(static_cast<size_t>(cols), -1);
    for (const auto &[key, cell] : m_cells) {
        int w = cell.kind == Kind::Text ? static_cast<int>(gbkLength(cell.text))
              : cell.kind == Kind::Date ? 10
                                        : numberWidth(cell.number);
        int &slot = widths[static_cast<size_t>(key.second)];
        slot = std::max(slot, w);
    }
    for (int c = 0; c < cols; ++c) {
        if (widths[static_cast<size_t>(c)] < 0)
            continue;
        Bytes b;
        b.u16(static_cast<quint16>(c));
        b.u16(static_cast<quint16>(c));
        b.u16(columnWidth(widths[static_cast<size_t>(c)]));
        b.u16(kDefaultCellXf);
        b.u16(0);
        b.u16(0);
        s.record(kColInfo, b);
    }
    {
        Bytes b;
        b.u32(0);
        b.u32(static_cast<quint32>(rows));
        b.u16(0);
        b.u16(static_cast<quint16>(cols));
        b.u16(0);
        s.record(kDimensions, b);
    }
    // The cells in blocks of 32 rows: the rows' ROW records, then their cells.
    auto it = m_cells.begin();
    while (it != m_cells.end()) {
        const int blockStart = it->first.first / kRowBlock * kRowBlock;
        const int blockEnd = blockStart + kRowBlock;
        auto end = it;
        while (end != m_cells.end() && end->first.first < blockEnd)
            ++end;
        for (auto r = it; r != end;) {
            const int row = r->first.first;
            int first = r->first.second, last = first;
            auto n = r;
            for (; n != end && n->first.first == row; ++n)
                last = n->first.second;
            Bytes b;
            b.u16(static_cast<quint16>(row));
            b.u16(static_cast<quint16>(first));
            b.u16(static_cast<quint16>(last + 1));
            b.u16(0x00FF);       // default height
            b.u16(0);
            b.u16(0);
            b.u32(0x000F0100);   // default format
            s.record(kRow, b);
            r = n;
        }
        for (auto c = it; c != end; ++c) {
            const auto [row, col] = c->first;
            const Cell &cell = c->second;
            Bytes b;
            b.u16(static_cast<quint16>(row));
            b.u16(static_cast<quint16>(col));
            qint32 rk = 0;
            if (cell.kind == Kind::Text) {
                b.u16(kDefaultCellXf);
                b.u32(sstIndex.value(cell.text));
                s.record(kLabelSst, b);
            } else if (rkInteger(cell.number, rk)) {
                b.u16(cell.kind == Kind::Date ? kDateCellXf : kDefaultCellXf);
                b.u32(static_cast<quint32>(rk) << 2 | 0x02);   // an integer, not divided by 100
                s.record(kRk, b);
            } else {
                b.u16(cell.kind == Kind::Date ? kDateCellXf : kDefaultCellXf);
                b.f64(cell.number);
                s.record(kNumber, b);
            }
        }
        it = end;
    }
    {
        Bytes b;
        b.u16(0x06B6);   // gridlines, headings, zeros, outline symbols; selected and shown
        b.u16(0);        // top row
        b.u16(0);        // left column
        b.u16(0x40);     // heading colour: automatic
        b.u16(0);
        b.u16(0);        // zoom: default
        b.u16(0);
        b.u32(0);
        s.record(kWindow2, b);
    }
    s.record(kEof);

    QByteArray out = s.raw();
    if (out.size() < kMinStreamSize)
        out.append(kMinStreamSize - out.size(), '\0');
    return out;
}

QByteArray XlsWriter::toBytes() const {
    if (!validSheetName(m_sheetName)) {
        m_error = QStringLiteral("“%1”不能作为工作表的名称").arg(m_sheetName);
        return {};
    }
    const QByteArray stream = workbookStream();
    initGsf();
    GsfOutput *mem = gsf_output_memory_new();
    GsfOutfile *ole = gsf_outfile_msole_new(mem);
    QByteArray result;
    bool ok = ole != nullptr;
    if (ok) {
        GsfOutput *child = gsf_outfile_new_child(ole, "Workbook", FALSE);
        ok = child && gsf_output_write(child, static_cast<size_t>(stream.size()),
                                       reinterpret_cast<const guint8 *>(stream.constData()));
        if (child) {
            ok = gsf_output_close(child) && ok;
            g_object_unref(child);
        }
        ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
        g_object_unref(ole);
    }
    if (!gsf_output_is_closed(mem))
        ok = gsf_output_close(mem) && ok;
    if (ok) {
        const guint8 *bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem));
        const gsf_off_t size = gsf_output_size(mem);
        if (bytes && size > 0)
            result = QByteArray(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
        else
            ok = false;
    }
    g_object_unref(mem);
    if (!ok) {
        m_error = QStringLiteral("不能生成 Excel 工作簿");
        return {};
    }
    return result;
}

bool XlsWriter::save(const QString &path) {
    const QByteArray bytes = toBytes();
    if (bytes.isEmpty())
        return false;
    QString why;
    if (!writeFileAtomically(path, bytes, &why, false)) {
        m_error = QStringLiteral("不能写入文件 %1：%2").arg(path, why);
        return false;
    }
    return true;
}

} // namespace rt
