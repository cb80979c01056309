/*
 * Defines the seven members of a report package and carries their rows from the database into text
 * files. kMembers drives the file names, the layouts and the list an unpacker expects, so these
 * agree on order and on what is optional. selectReportRows turns each record into a row of texts
 * in layout order and hands it to a hook. A ReportMemberWriter is opened on a path, takes such
 * rows through addRow and must end with finish, whose result tells whether everything was written.
 * When a value cannot be encoded, refusedValueMessage names the record it belongs to.
 */
#include "shared/reportpackage.h"

#include "app/appcontext.h"
#include "datawindows/schema.h"
#include "formats/codec.h"
#include "runtime/sqlitedirect.h"

#include <QDate>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace vemb {
namespace {

using Kind = ReportMember;

// The entries must stand in the order of the ReportMember values: reportMember, buildLayout and
// reportLayout use the enum's number as the index here.
const std::vector<ReportMemberDef> kMembers = {
    {Kind::Main, "vemb", "vemb", "vemb", "d_o_vemb_r", nullptr, true, true, "成果主表"},
    {Kind::CompletingUnits, "cgwcdw", "cgwcdw", "cgdw", "d_o_cgwcdw", "item_176", true, false, "成果完成单位"},
    {Kind::Completers, "cgwcr", "cgwcr", "cgwcr", "d_o_cgwcr", "item_187", true, true, "成果完成人"},
    {Kind::Committee, "jdwyhmd", "jdwyhmd", "jdmd", "d_o_jdwyhmd", "item_190", true, false, "鉴定委员会名单"},
    {Kind::Patents, "zlqk", "zlqk", "zlqk", "d_o_zlqk", "item_no", false, false, "专利情况"},
    {Kind::Institutions, "unit", "unit", "unit", "d_unit_all", nullptr, false, false, "机构信息"},
    {Kind::Experts, "unitexpert", "expert", "exp", "d_unitexpert_all", nullptr, false, false, "机构专家"},
};

// The institution and expert members name their columns; the others carry
// their whole table.
const char *const kInstitutionColumns[] = {
    "item_124_1", "unitintroduce", "advantage", "chiefexpertintro", "item_37", "item_38", "item_39",
    "item_40", "item_41", "item_41_2", "item_61", "item_64", "item_9", "item_15",
    "item_420", "unitcode", "unitlevel", "endlevel", "item_62", "item_163", "item_60",
    "item_41_3", "upunitcode", "item_124_2", "item_15_1", "studydirection",
};
// In both lists the order of the names is the order of the fields in a line. A query feeding the
// member must select its columns in that order, since values are matched to the layout by
// position.
const char *const kExpertColumns[] = {"unitcode", "item_187", "item_180", "item_181",
                                      "item_182", "item_186", "item_124_1"};

rt::TabColumn tabColumn(const dw::ColumnDef &c) { return rt::TabColumn{c.qname(), c.type, c.width, c.scale}; }

// Types, widths and scales come from the table definition, so a change to the schema also changes
// the file's format. For members without a name list, even the order of the table's columns
// matters.
rt::TabLayout buildLayout(Kind m) {
    const ReportMemberDef &def = kMembers[static_cast<size_t>(m)];
    const dw::TableDef &t = dw::tableRef(QString::fromLatin1(def.table));
    rt::TabLayout out;
    auto named = [&](const char *const *names, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const dw::ColumnDef *c = t.column(QString::fromLatin1(names[i]));
            Q_ASSERT(c);
            out.push_back(tabColumn(*c));
        }
    };
    if (m == Kind::Institutions)
        named(kInstitutionColumns, std::size(kInstitutionColumns));
    else if (m == Kind::Experts)
        named(kExpertColumns, std::size(kExpertColumns));
    else
        for (const dw::ColumnDef &c : t.columns)
            out.push_back(tabColumn(c));
    return out;
}

QString trimmed(const QString &s) { return s.isNull() ? QString() : s.trimmed(); }

int columnOf(const rt::TabLayout &layout, QLatin1StringView name) {
    for (size_t i = 0; i < layout.size(); ++i)
        if (layout[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// ---- values as text ----------------------------------------------------

QString numberText(double v, const rt::TabColumn &col) {
    return QString::fromLatin1(rt::formatPlainNumber(v, col.type == rt::ColType::Integer ? 0 : col.scale));
}

// A column declared numeric may hold text. Text that parses is written like a stored number;
// anything else goes out unchanged instead of being dropped.
QString textAsNumber(const QString &s, const rt::TabColumn &col) {
    const std::optional<double> d = rt::parsePlainDecimal(s);
    return d ? numberText(*d, col) : s;
}

// A date that parses is rewritten as yyyy-MM-dd; text that is no date is kept as it stands.
QString textAsDate(const QString &s) {
    const QDate d = rt::parseIsoDate(s);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : s;
}

// The text must be fetched before the length: fetching may convert the value to UTF-8, and
// sqlite3_column_bytes then gives the size of that form.
QString sqliteText(sqlite3_stmt *st, int i) {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
    const int n = sqlite3_column_bytes(st, i);
    return QString::fromUtf8(p, n);
}

// SQLite lets a column hold values of another type than declared, so the declared type picks the
// format and the stored type picks how the value is read.
QString sqliteValueText(sqlite3_stmt *st, int i, const rt::TabColumn &col) {
    // Read before any text is fetched, because after a conversion by sqlite3_column_text the
    // reported type is no longer defined.
    const int type = sqlite3_column_type(st, i);
    if (type == SQLITE_NULL)
        return QString();
    switch (col.type) {
    case rt::ColType::Char:
    case rt::ColType::LongVarchar:
        // SQLite's own conversion of a real to text uses exponent form for large values such as
        // 1e20, so the number is formatted here instead.
        if (type == SQLITE_FLOAT)
            return QString::fromLatin1(rt::formatPlainNumber(sqlite3_column_double(st, i), 15));
        return sqliteText(st, i);
    case rt::ColType::Integer:
    case rt::ColType::Numeric:
        // Integers do not pass through double, which would lose digits above 2^53:
        // 9007199254740993 would become 9007199254740992.
        if (type == SQLITE_INTEGER)
            return QString::number(sqlite3_column_int64(st, i));
        if (type == SQLITE_FLOAT)
            return numberText(sqlite3_column_double(st, i), col);
        return textAsNumber(sqliteText(st, i), col);
    case rt::ColType::Date:
        return textAsDate(sqliteText(st, i));
    }
    return sqliteText(st, i);
}

// Reads through the SQLite library itself. Its errors are reported through why alone; the
// transaction's error state is not touched here.
bool selectSqlite(sqlite3 *db, const QString &sql, const QVariantList &args, const rt::TabLayout &layout,
                  const ReportRowHook &onRow, QString *why) {
    auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    rt::SqliteSelect q(db, sql, args);
    if (!q.ok())
        return fail(q.error());
    const int n = static_cast<int>(layout.size());
    // Too few columns would shift or lose fields, so the query is refused before the first row.
    // Columns beyond the layout are ignored.
    if (q.columnCount() < n)
        return fail(QStringLiteral("从数据库读出的数据项少于上报文件的格式所需"));
    // One row object serves the whole query and is overwritten by the next record, so a hook must
    // copy what it wants to keep.
    ReportRow row(layout.size());
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            row[static_cast<size_t>(i)] = sqliteValueText(q.row(), i, layout[static_cast<size_t>(i)]);
        // A hook that returns false ends the reading, and it is the hook that fills in why.
        if (!onRow(row, why))
            return false;
    }
    // next() returns false at the end of the rows as well as on an error; only failed() tells a
    // complete result from a broken one.
    return q.failed() ? fail(q.error()) : true;
}

// The same contract as selectSqlite over Qt's SQL classes, except that database errors are also
// recorded in the transaction.
bool selectQt(rt::Transaction &tr, const QString &sql, const QVariantList &args, const rt::TabLayout &layout,
              const ReportRowHook &onRow, QString *why) {
    QSqlQuery q(tr.database());
    // Set before the query runs, so that Qt need not keep rows already read; a large table would
    // otherwise pile up in memory.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        tr.setError(q.lastError());
        if (why)
            *why = tr.SQLErrText;
        return false;
    }
    for (const QVariant &a : args)
        q.addBindValue(a);
    if (!q.exec()) {
        tr.setError(q.lastError());
        if (why)
            *why = tr.SQLErrText;
        return false;
    }
    const int n = static_cast<int>(layout.size());
    if (q.record().count() < n) {
        if (why)
            *why = QStringLiteral("从数据库读出的数据项少于上报文件的格式所需");
        return false;
    }
    ReportRow row(layout.size());
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            row[static_cast<size_t>(i)] = reportValueText(q.value(i), layout[static_cast<size_t>(i)]);
        if (!onRow(row, why))
            return false;
    }
    // The loop also ends when fetching fails, so without this check a truncated result would pass
    // as complete.
    if (q.lastError().isValid()) {
        tr.setError(q.lastError());
        if (why)
            *why = tr.SQLErrText;
        return false;
    }
    tr.setOk();
    return true;
}

} // namespace

// ---- the definition ------------------------------------------------------

const std::vector<ReportMemberDef> &reportMembers() { return kMembers; }

const ReportMemberDef &reportMember(ReportMember m) { return kMembers[static_cast<size_t>(m)]; }

// The layouts are built together on the first call and kept until the program ends, so the
// returned reference can be held. A later call is only an index lookup.
const rt::TabLayout &reportLayout(ReportMember m) {
    static const std::vector<rt::TabLayout> layouts = [] {
        std::vector<rt::TabLayout> all;
        for (const ReportMemberDef &d : kMembers)
            all.push_back(buildLayout(d.member));
        return all;
    }();
    return layouts[static_cast<size_t>(m)];
}

QStringList reportColumns(ReportMember m) {
    QStringList out;
    for (const rt::TabColumn &c : reportLayout(m))
        out << c.name;
    return out;
}

bool isManagementAgency(const QString &unitLevel) { return unitLevelFrom(unitLevel) == UnitLevel::ManagementAgency; }

// A management agency's unit code goes into the archive name and into the member names alike;
// other units get the fixed names and the code is ignored.
ReportPackageNames reportPackageNames(const QString &unitLevel, const QString &unitCode) {
    ReportPackageNames n;
    const QString ext = QString::fromLatin1(kReportMemberExtension);
    if (isManagementAgency(unitLevel)) {
        n.coded = true;
        n.code = trimmed(unitCode);
        if (n.code.isNull())
            n.code = QStringLiteral("");
        n.archiveStem = QString::fromLatin1(kCodedArchivePrefix) + n.code;
        for (const ReportMemberDef &d : kMembers)
            n.members << QString::fromLatin1(d.codedStem) + n.code + ext;
    } else {
        n.archiveStem = QString::fromLatin1(kFixedArchiveStem);
        for (const ReportMemberDef &d : kMembers)
            n.members << QString::fromLatin1(d.fixedStem) + ext;
    }
    return n;
}

// The length is counted in GBK bytes, not characters: "110" has 3 and passes, as does one Chinese
// character plus one digit (2 + 1), while two Chinese characters have 4 and fail.
bool isPackageUnitCode(const QString &unitCode) {
    const QString c = trimmed(unitCode);
    if (c.isNull())
        return false;
    const std::optional<QByteArray> bytes = rt::toGbk(c);
    if (!bytes || bytes->size() != 3)
        return false;
    // These bytes would change the meaning of a file name or path. The test is on bytes, so a
    // Chinese character whose second GBK byte equals the backslash is refused too.
    for (char b : *bytes)
        if (b == '.' || b == ' ' || b == '/' || b == '\\' || static_cast<unsigned char>(b) < 0x20)
            return false;
    return true;
}

// Returns nullopt when the query fails or the table has more than one row. An empty table is no
// failure: the unit comes back with registered false, which the caller has to check.
std::optional<OwnUnit> readOwnUnit(rt::Transaction &tr, QString *why) {
    OwnUnit u;
    long rows = 0;
    auto text = [](const QSqlRecord &r, int i) { return r.isNull(i) ? QString() : r.value(i).toString(); };
    const bool ok = tr.select(QStringLiteral("SELECT unit_level, unit_code, unit_name FROM userid"), {},
                              [&](const QSqlRecord &r) {
                                  // Only the first row is kept, but reading goes on so that the
                                  // message can give the true number.
                                  if (++rows == 1) {
                                      u.level = text(r, 0);
                                      u.code = text(r, 1);
                                      u.name = text(r, 2);
                                  }
                                  return true;
                              });
    if (!ok) {
        if (why)
            *why = QStringLiteral("不能读取本单位的注册信息：%1").arg(tr.SQLErrText);
        return std::nullopt;
    }
    if (rows > 1) {
        if (why)
            *why = QStringLiteral("本单位注册了%1次（用户注册表中有%1条记录），只能注册一次。请先在“用户注册”中改正，再进行操作。")
                       .arg(rows);
        return std::nullopt;
    }
    u.registered = rows == 1;
    return u;
}

// The way back from an archive's file name to the names of its members. Letter case is ignored,
// and nullopt means the name fits neither pattern.
std::optional<ReportPackageNames> reportPackageNamesOf(const QString &archiveFileName) {
    const QString name = archiveFileName.trimmed();
    if (name.compare(QStringLiteral("cgsbqy.zip"), Qt::CaseInsensitive) == 0)
        return reportPackageNames(QStringLiteral("2"), QString());
    const std::optional<QByteArray> bytes = rt::toGbk(name);
    // In "cgsb110.zip" the prefix takes 4 bytes, the code 3, the dot 1 and the extension 3, which
    // makes 11; the dot is therefore at index 7 and the code starts at 4.
    if (!bytes || bytes->size() != 11)
        return std::nullopt;
    const QByteArray lower = bytes->toLower();
    if (!lower.startsWith("cgsb") || lower[7] != '.' || (lower.mid(8) != "zip" && lower.mid(8) != "arj"))
        return std::nullopt;
    // Cut from the bytes as given, not from the lowered copy, so letters in the code keep their
    // case in the member names.
    const QString code = QString::fromLatin1(bytes->mid(4, 3));
    if (!isPackageUnitCode(code))
        return std::nullopt;
    return reportPackageNames(QStringLiteral("1"), code);
}

std::vector<rt::ExpectedMember> reportExpectedMembers(const ReportPackageNames &names) {
    std::vector<rt::ExpectedMember> out;
    for (const ReportMemberDef &d : kMembers)
        out.push_back({names.member(d.member), !d.required});
    return out;
}

// ---- writing -----------------------------------------------------------

ReportMemberWriter::ReportMemberWriter(ReportMember member, const QString &memberName)
    : m_member(member), m_name(memberName), m_layout(reportLayout(member)) {}

// Only closes the descriptor. Rows still in the buffer are lost unless finish was called.
ReportMemberWriter::~ReportMemberWriter() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ReportMemberWriter::open(const QString &path) {
    m_path = path;
    // A file already at this path is emptied. O_CLOEXEC keeps the descriptor from being inherited
    // by programs started meanwhile.
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        m_error = QStringLiteral("不能写入文件 %1：%2").arg(m_name, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_buf.reserve(1 << 20);
    return true;
}

// write may take only part of the buffer or be interrupted by a signal, so it is repeated until
// nothing is left. m_bytes grows only once the whole buffer is out.
bool ReportMemberWriter::flush() {
    const char *p = m_buf.constData();
    qsizetype left = m_buf.size();
    while (left > 0) {
        const ssize_t w = ::write(m_fd, p, static_cast<size_t>(left));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // A write of 0 bytes sets no errno, so it is reported as a full disk.
            m_error = QStringLiteral("不能写入文件 %1：%2")
                          .arg(m_name, QString::fromLocal8Bit(std::strerror(w < 0 ? errno : ENOSPC)));
            return false;
        }
        p += w;
        left -= w;
    }
    m_bytes += m_buf.size();
    m_buf.clear();
    return true;
}

bool ReportMemberWriter::addRow(const ReportRow &row) {
    if (m_fd < 0) {
        m_error = QStringLiteral("文件 %1 没有打开").arg(m_name);
        return false;
    }
    const qsizetype start = m_buf.size();
    const size_t n = m_layout.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0)
            m_buf += '\t';
        // A row shorter than the layout still gets its tabs: with three columns, the values a and
        // b give "a", tab, "b", tab, line end. The field count thus stays right.
        if (i >= row.size())
            continue;
        const QString &text = row[i];
        qsizetype bad = -1;
        if (!rt::appendTabField(m_buf, text, &bad)) {
            // Takes back the fields of this row already in the buffer, so that no partial line
            // reaches the file.
            m_buf.truncate(start);
            // A character outside the basic plane takes two QChars; both are quoted, since half a
            // pair could not be displayed.
            const qsizetype len = (bad >= 0 && text[bad].isHighSurrogate() && bad + 1 < text.size()) ? 2 : 1;
            // m_rows counts the finished rows and i starts at 0, so adding 1 to each gives the
            // line and field as a person counts them.
            m_tabError = rt::TabTextError{m_name, m_rows + 1, static_cast<int>(i) + 1, m_layout[i].name,
                                          QStringLiteral("字符“%1”不能用GBK编码").arg(text.mid(bad, len))};
            m_error = m_tabError.message();
            return false;
        }
    }
    m_buf += "\r\n";
    ++m_rows;
    // Writing out at 1 MiB bounds the memory used, however many rows come. A disk error therefore
    // shows up in a later addRow or in finish, not at the row that was being added.
    if (m_buf.size() >= (1 << 20))
        return flush();
    return true;
}

// To be called once after the last row; it returns false for a writer that was not opened or is
// already finished.
bool ReportMemberWriter::finish() {
    if (m_fd < 0)
        return false;
    bool ok = flush();
    // Forces the data to disk so that a late write error is noticed here. EINVAL only means that
    // this kind of file cannot be synced, and is let pass.
    if (ok && ::fsync(m_fd) != 0 && errno != EINVAL) {
        m_error = QStringLiteral("不能写入文件 %1：%2").arg(m_name, QString::fromLocal8Bit(std::strerror(errno)));
        ok = false;
    }
    // Closing can report a write error as well, but an earlier message is kept. The descriptor is
    // given up either way, so the destructor does not close a number that may since belong to
    // another file.
    if (::close(m_fd) != 0 && ok) {
        m_error = QStringLiteral("不能写入文件 %1：%2").arg(m_name, QString::fromLocal8Bit(std::strerror(errno)));
        ok = false;
    }
    m_fd = -1;
    return ok;
}

// A database without a date type may deliver dates as strings; these get the same normalising as
// in the direct SQLite path.
QString reportValueText(const QVariant &value, const rt::TabColumn &col) {
    if (!value.isValid() || value.isNull())
        return QString();
    if (col.type == rt::ColType::Date && value.typeId() == QMetaType::QString)
        return textAsDate(value.toString());
    return rt::tabValueText(value, col);
}

// Uses the direct path when the transaction gives out a SQLite handle, otherwise Qt. Hooks see
// rows of the same shape from both.
bool selectReportRows(rt::Transaction &tr, const QString &sql, const QVariantList &args, const rt::TabLayout &layout,
                      const ReportRowHook &onRow, QString *why) {
    if (sqlite3 *db = rt::directSqlite(tr))
        return selectSqlite(db, sql, args, layout, onRow, why);
    return selectQt(tr, sql, args, layout, onRow, why);
}

// For use right after addRow has refused a value, with that same row: the column and reason come
// from the writer's last error, the record's keys from the row, which must be as wide as the
// layout.
QString refusedValueMessage(const ReportMemberWriter &writer, const ReportRow &row) {
    const rt::TabLayout &layout = reportLayout(writer.member());
    const rt::TabTextError &e = writer.tabError();
    const int k4 = columnOf(layout, QLatin1StringView("item_4"));
    const int kdq = columnOf(layout, QLatin1StringView("item_dqdm"));
    const int kunit = columnOf(layout, QLatin1StringView("unitcode"));
    const QString column = e.columnName;
    // Achievement members are identified by their two key columns, institutions and experts by
    // unit code. The values go into one arg call, so a "%3" inside a value is not itself replaced.
    if (writer.member() != ReportMember::Experts && writer.member() != ReportMember::Institutions && k4 >= 0 &&
        kdq >= 0)
        return QStringLiteral("成果（登记号 %1，单位代码 %2）的“%3”不能导出：%4。")
            .arg(row.at(static_cast<size_t>(k4)).trimmed(), row.at(static_cast<size_t>(kdq)).trimmed(), column,
                 e.reason);
    if (kunit >= 0)
        return QStringLiteral("%1（单位代码 %2）的“%3”不能导出：%4。")
            .arg(QString::fromUtf8(reportMember(writer.member()).title), row.at(static_cast<size_t>(kunit)).trimmed(),
                 column, e.reason);
    return e.message();
}

} // namespace vemb
