// The DataStore and the tab-separated table file: ImportString and
// ImportFile, SaveAsText and SaveAs.

#include "runtime/datastore.h"
#include "runtime/datastore_p.h"

#include "formats/codec.h"
#include "formats/tabtext.h"
#include "runtime/fileops.h"
#include "runtime/tablayout.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

#include <sys/mman.h>
#include <unistd.h>

namespace rt {

using detail::CellsBuilder;
using detail::CellView;
using detail::StoreRow;
using detail::cellText;
using detail::forEachObserver;

namespace {

// Checks a text field of an import against the column and appends its cell.
bool importCell(CellsBuilder &b, QStringView field, const TabColumn &col, QString *reason) {
    TabValue v;
    // On failure no cell is appended and the row stays short. importBytes then gives up the whole
    // import, so such a row is never finished.
    if (!parseTabField(field, col, &v, reason))
        return false;
    switch (v.kind) {
    case TabValue::Null:
        b.null();
        break;
    case TabValue::Text:
        b.text(v.text);
        break;
    case TabValue::Integer:
        b.integer(v.integer);
        break;
    case TabValue::Number:
        b.number(v.number);
        break;
    case TabValue::Date:
        b.date(v.date);
        break;
    }
    return true;
}

} // namespace

// ---- the tab-separated table file --------------------------------------------------------

long DataStore::ImportString(QByteArrayView bytes, const QString &member, int first, int count) {
    return importBytes(bytes, member, first, count, nullptr);
}

// Parses everything into a separate row list and touches the primary buffer only after the last
// check, so a bad line or a cancel leaves the existing rows as they were. Returns the number of
// rows added or one of the Import codes, with the details in m_importError.
long DataStore::importBytes(QByteArrayView bytes, const QString &member, int first, int count,
                            const std::function<void(qsizetype consumed)> &consumed) {
    m_importError = TabTextError{member, 0, 0, QString(), QString()};
    // Columns count from 1. With 5 columns, first 3 and count 3 give 3 - 1 + 3 = 5 and pass, while
    // count 4 gives 6 and is refused. The test for first < 1 must come before the cast to size_t,
    // which would turn a negative number into a huge one.
    if (!m_def || first < 1 || static_cast<size_t>(first) > m_columnCount || count < 0 ||
        static_cast<size_t>(first - 1 + count) > m_columnCount) {
        m_importError.reason = QStringLiteral("导入的列超出了数据窗口的列。");
        setError(m_importError.message());
        return ImportInvalidArgument;
    }
    const TabLayout layout = tabLayout(*m_def, first, count);
    TabTextParser parser;
    if (!parser.open(bytes, member, &m_importError, tabLineLimits(layout))) {
        setError(m_importError.message());
        return ImportInvalidInput;
    }
    if (parser.isEmptyFile()) {
        m_importError.reason = QStringLiteral("文件是空的。");
        setError(m_importError.message());
        return ImportEmptyFile;
    }
    // Locals are destroyed in reverse order, so on an early return the rows release their blocks
    // before the scope ends.
    detail::Arena::Scope scope(arena());   // before the rows made in it
    // One allocation for the row list: as many rows as lines at most, and
    // no more than the bytes can hold (a row takes its tabs and a line end),
    // so that line ends alone reserve nothing they could not fill.
    std::vector<StoreRow> added;
    {
        // Starts at 1 because the last line may lack a line end. The count runs in steps of 1 MiB
        // so that the caller can release mapped pages between them.
        size_t lines = 1;
        constexpr qsizetype step = 1 << 20;
        for (qsizetype at = 0; at < bytes.size(); at += step) {
            lines += static_cast<size_t>(bytes.sliced(at, std::min(step, bytes.size() - at)).count('\n'));
            if (consumed)
                consumed(std::min(at + step, bytes.size()));
        }
        // With 10 columns, 1000 bytes of bare line ends count as 1001 lines, but 1000 / 10 + 1 =
        // 101 rows are reserved.
        const size_t rowBytes = std::max<size_t>(1, layout.size());
        added.reserve(std::min(lines, static_cast<size_t>(bytes.size()) / rowBytes + 1));
    }
    const qint64 total = bytes.size();
    auto cancelled = [&] {
        m_importError = TabTextError{member, 0, 0, QString(), QStringLiteral("操作被取消。")};
        setError(m_importError.message());
        return ImportCancelled;
    };
    CellsBuilder b;
    std::vector<QStringView> fields;
    const size_t lead = static_cast<size_t>(first - 1);
    while (parser.next(fields, &m_importError)) {
        if (fields.size() != layout.size()) {
            m_importError = TabTextError{member, parser.lineNumber(), 0, QString(),
                                         tabFieldCountReason(layout.size(), fields.size(), false)};
            setError(m_importError.message());
            return ImportInvalidInput;
        }
        // Each row gets a cell for every column of the store, not just the imported ones. With 6
        // columns, first 3 and 2 fields, that is 2 nulls, 2 values and 2 nulls.
        b.start(m_columnCount);
        for (size_t i = 0; i < lead; ++i)
            b.null();
        for (size_t i = 0; i < fields.size(); ++i) {
            QString reason;
            if (!importCell(b, fields[i], layout[i], &reason)) {
                // The reported column is the position within the imported line, so the first field
                // is 1 even when it goes into a later column of the store.
                m_importError = TabTextError{member, parser.lineNumber(), static_cast<int>(i) + 1, layout[i].name,
                                             reason};
                setError(m_importError.message());
                return ImportInvalidInput;
            }
        }
        for (size_t i = lead + fields.size(); i < m_columnCount; ++i)
            b.null();
        StoreRow r;
        r.status = RowStatus::NewModified;
        r.cur = b.finish(arena());
        added.push_back(std::move(r));
        // True at every 1024th row, which keeps the cost of the callbacks small.
        if ((added.size() & 1023) == 0) {
            if (consumed)
                consumed(parser.position());
            if (!progress(parser.position(), total))
                return cancelled();
        }
    }
    // The loop ends both at the end of the input and on a parse error, and only failed() tells
    // them apart. The parser has already filled m_importError.
    if (parser.failed()) {
        setError(m_importError.message());
        return ImportInvalidInput;
    }
    if (added.empty()) {
        m_importError.reason = QStringLiteral("文件中没有数据行。");
        setError(m_importError.message());
        return ImportNoRows;
    }
    b.start(m_columnCount);
    for (size_t i = 0; i < m_columnCount; ++i)
        b.null();
    // One all-null block serves as the original of every added row, since none of them has a
    // stored state yet.
    const detail::Block nulls = b.finish();
    const detail::Bits typed = detail::Bits::range(m_columnCount, lead, layout.size());
    for (StoreRow &r : added) {
        // Ids are handed out only once all lines have parsed, so a bad line uses up none.
        r.id = m_nextId++;
        r.orig = nulls;
        r.modified = typed;
    }
    // The last point where the import can be cancelled. After it the arena memory is kept and the
    // observers are told.
    if (!progress(total, total))
        return cancelled();
    scope.keep();
    // Taken before the insert, because both notifications need the number of the first new row and
    // RowCount() changes in between.
    const long at = RowCount() + 1;
    const long k = static_cast<long>(added.size());
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsAboutToBeInserted(at, k); });
    rowsMoved(Buffer::Primary, m_primary.size());
    if (m_primary.empty()) {
        // For 800 rows the limit is 800 + 100 + 16 = 916: a capacity of 1000 is shrunk, one of 900
        // is left alone to save the copy.
        if (added.capacity() > added.size() + added.size() / 8 + 16)
            added.shrink_to_fit();   // values over several lines left much room
        m_primary = std::move(added);
    } else {
        m_primary.insert(m_primary.end(), std::make_move_iterator(added.begin()),
                         std::make_move_iterator(added.end()));
    }
    forEachObserver(m_observers, [&](DataStoreObserver *o) { o->rowsInserted(at, k); });
    return k;
}

// Falls back to reading the whole file when it cannot be mapped or reports a size of 0.
long DataStore::ImportFile(const QString &path, int first, int count) {
    const QString member = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_importError = TabTextError{member, 0, 0, QString(), QStringLiteral("文件不存在或不能读取。")};
        setError(m_importError.message());
        return ImportCannotOpen;
    }
    // The file is mapped rather than read, and what the reader has passed
    // is given back as it goes, so that a large member never sits in memory
    // beside the rows made of it.
    const qint64 size = f.size();
    if (size > 0) {
        if (uchar *map = f.map(0, size)) {
            const qsizetype page = static_cast<qsizetype>(sysconf(_SC_PAGESIZE));
            qsizetype released = 0;
            // importBytes goes over the bytes twice, first to count lines and then to parse. A
            // position below the released mark means the second pass has begun, so releasing
            // starts again from the front.
            auto consumed = [&](qsizetype at) {
                if (at < released)
                    released = 0;   // the reader begins its second pass
                // madvise needs a page-aligned start, so the position is rounded down: with pages
                // of 4096 bytes, 10000 becomes 8192. The page still being read is thus kept.
                const qsizetype upto = at / page * page;
                if (upto - released >= (1 << 20)) {
                    // Dropped pages of a file mapping are loaded again from the file when touched,
                    // which is why the second pass can still read them.
                    madvise(map + released, static_cast<size_t>(upto - released), MADV_DONTNEED);
                    released = upto;
                }
            };
            const long rc = importBytes(QByteArrayView(reinterpret_cast<const char *>(map), size), member, first,
                                        count, consumed);
            f.unmap(map);
            return rc;
        }
    }
    const QByteArray bytes = f.readAll();
    // readAll returns whatever it got before an error, so a short result shows only here.
    if (f.error() != QFileDevice::NoError) {
        m_importError = TabTextError{member, 0, 0, QString(), QStringLiteral("读文件出错：%1").arg(f.errorString())};
        setError(m_importError.message());
        return ImportCannotOpen;
    }
    return importBytes(bytes, member, first, count, nullptr);
}

int DataStore::SaveAsText(QByteArray *out, bool heading) const {
    out->clear();
    return writeText(*out, nullptr, heading);
}

// Appends the rows to buf and calls drain whenever a finished row leaves it at 1 MiB or more. The
// remainder stays in buf for the caller to write. Without a drain the whole text collects there. A
// failed drain sets no error here, as SaveAs reports it.
int DataStore::writeText(QByteArray &buf, const std::function<bool(QByteArray &)> &drain, bool heading) const {
    if (!m_def) {
        setError(QStringLiteral("没有数据窗口定义。"));
        return -1;
    }
    const qsizetype n = static_cast<qsizetype>(m_columnCount);
    QByteArray *out = &buf;
    if (heading) {
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0)
                *out += '\t';
            appendTabField(*out, m_def->columns[static_cast<size_t>(i)].name);
        }
        *out += "\r\n";
    }
    long rowNo = 0;
    for (const StoreRow &r : m_primary) {
        ++rowNo;
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0)
                *out += '\t';
            const CellView c = detail::cellAt(r.cur, n, i);
            switch (c.tag) {
            // A null writes nothing between its tabs, so it looks the same as an empty text in the
            // output.
            case detail::TagNull:
                break;
            case detail::TagAscii: {
                // Text without special characters is copied straight from the cell. A leading
                // quote, a tab or a line break sends it through appendTabField, while a quote
                // further in, as in a"b, does not.
                bool plain = c.size == 0 || c.data[0] != '"';
                for (qsizetype k = 0; plain && k < c.size; ++k)
                    plain = c.data[k] != '\t' && c.data[k] != '\n' && c.data[k] != '\r';
                if (plain)
                    out->append(c.data, c.size);
                else
                    appendTabField(*out, QString::fromLatin1(c.data, c.size));
                break;
            }
            case detail::TagUtf16: {
                qsizetype bad = -1;
                if (!appendTabField(*out, c.utf16(), &bad)) {
                    const QStringView text = c.utf16();
                    // A character outside the basic plane takes two units, and cutting it in half
                    // would garble the message.
                    const qsizetype len = (text[bad].isHighSurrogate() && bad + 1 < text.size()) ? 2 : 1;
                    const TabTextError e{QString(), rowNo, static_cast<int>(i) + 1,
                                         m_def->columns[static_cast<size_t>(i)].name,
                                         QStringLiteral("字符“%1”不能用GBK编码").arg(text.mid(bad, len))};
                    setError(e.message());
                    out->clear();
                    return -1;
                }
                break;
            }
            case detail::TagDouble: {
                const DwColumn &dc = m_def->columns[static_cast<size_t>(i)];
                *out += formatPlainNumber(c.number(), dc.type == ColType::Numeric ? dc.scale : 15);
                break;
            }
            case detail::TagInt:
                *out += QByteArray::number(c.integer());
                break;
            case detail::TagDate:
                *out += c.date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
                break;
            }
        }
        *out += "\r\n";
        if (drain && out->size() >= (1 << 20) && !drain(*out))
            return -1;
    }
    return 1;
}

int DataStore::SaveAs(const QString &path, SaveAsType type, bool heading) const {
    if (type != SaveAsType::Text) {
        setError(QStringLiteral("不支持的文件类型。"));
        return -1;
    }
    // Written piece by piece into a temporary file beside the target, which
    // replaces the older file only once it is complete.
    AtomicFileWriter file(path, false);
    if (!file.ok()) {
        setError(QStringLiteral("不能写文件%1：%2").arg(path, file.error()));
        return -1;
    }
    QByteArray buf;
    // The buffer is drained only between rows, so it can run past 1 MiB by part of a row. The
    // extra 64 KiB usually saves a reallocation.
    buf.reserve((1 << 20) + (1 << 16));
    bool writeFailed = false;
    auto drain = [&](QByteArray &b) {
        if (!file.write(b)) {
            writeFailed = true;
            return false;
        }
        // Unlike clear(), resize(0) keeps the allocated memory for the next piece.
        b.resize(0);
        return true;
    };
    // The order matters: writeText leaves its last piece in buf, which must be drained before the
    // commit puts the file in place. Any failure skips the commit.
    if (writeText(buf, drain, heading) != 1 || !drain(buf) || !file.commit()) {
        // A failure of the file has its text in file.error(). Otherwise writeText has set m_error,
        // for example for a character that cannot be encoded, and the file name is put in front of
        // it.
        if (writeFailed || file.error().size())
            setError(QStringLiteral("不能写文件%1：%2").arg(path, file.error()));
        else
            setError(QFileInfo(path).fileName() + u' ' + m_error);
        return -1;
    }
    return 1;
}

} // namespace rt
