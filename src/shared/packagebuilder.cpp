/*
 * Gathers the records named by a list of keys, with their child rows, institutions and experts,
 * into one member file each and packs these into a staged report archive. The keys go into a
 * temporary table first; joins against it give the main and child rows in key order. The main pass
 * must run first: it drops keys without a record from that table, and collects the unit names that
 * select the institutions, whose codes in turn select the experts. The finished package is put in
 * place by a separate install() call, and a build that failed hands its reason to that call.
 */
#include "shared/packagebuilder.h"

#include "formats/archive.h"
#include "runtime/fileops.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace vemb {
namespace {

// One fixed name per connection. Loading clears the table, so two walks alive at once on one
// connection need different names.
const QString kKeys = QStringLiteral("vemb10_package_keys");

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

} // namespace

ReportPackage::~ReportPackage() { discard(); }

void ReportPackage::discard() { m_archive.discard(); }

qint64 ReportPackage::totalBytes() const {
    qint64 n = 0;
    for (qint64 b : m_bytes)
        n += b;
    return n;
}

// Without a staged archive, why receives the reason the build stored, or a general text if it
// stored none.
StagedArchive::Placed ReportPackage::install(QString *why) {
    if (!m_archive.staged()) {
        *why = m_error.isEmpty() ? QStringLiteral("上报文件没有生成") : m_error;
        return StagedArchive::Placed::Failed;
    }
    return m_archive.install(why);
}

// Never returns null: a failed build also gives a package, one with its error set and its archive
// discarded.
std::unique_ptr<ReportPackage> buildReportPackage(rt::Transaction &tr, const QString &dir,
                                                  const ReportPackageNames &names,
                                                  const std::vector<AchievementKey> &keys,
                                                  const PackageProgress &progress) {
    std::unique_ptr<ReportPackage> pkg(new ReportPackage);
    pkg->m_names = names;
    pkg->m_target = rt::joinPath(dir, names.archiveName());
    auto status = [&](const QString &s) {
        if (progress)
            progress(s);
    };
    // Moves pkg out, so pkg is null afterwards and each use must return at once.
    auto fail = [&](const QString &why) {
        pkg->m_error = why;
        pkg->discard();
        return std::move(pkg);
    };

    if (!rt::isUsableDirectory(dir))
        return fail(QStringLiteral("目录 %1 不存在或不能写入").arg(shown(dir)));
    // The members in a private folder of the system's temporary folder;
    // only the archive is written beside its target.
    QString why;
    if (!pkg->m_archive.prepare(pkg->m_target, &why, true))
        return fail(why);
    const QDir work(pkg->m_archive.workDir());
    // From loadKeys() on, the walk's destructor empties the key table, whichever return is taken
    // below.
    PackageRowWalk walk(tr, kKeys, keys);
    if (!walk.loadKeys(&why))
        return fail(why);

    std::vector<std::unique_ptr<ReportMemberWriter>> writers;
    // Every member gets a file, even if no row is added to it later, so the archive holds the full
    // set.
    for (const ReportMemberDef &d : reportMembers()) {
        auto w = std::make_unique<ReportMemberWriter>(d.member, names.member(d.member));
        if (!w->open(work.filePath(names.member(d.member))))
            return fail(w->error());
        writers.push_back(std::move(w));
    }
    // Finds a writer by the value of its enumerator, so reportMembers() must list the members in
    // the order of the enum.
    auto writerOf = [&](ReportMember m) -> ReportMemberWriter & { return *writers[static_cast<size_t>(m)]; };
    // Appends a row; a refused value names its record.
    auto add = [&](ReportMember m, const ReportRow &row, QString *e) {
        ReportMemberWriter &w = writerOf(m);
        // When the writer refuses a row, a line number above zero in its error means a value was
        // at fault and the message names the record; otherwise the writer's own error is passed
        // on.
        if (w.addRow(row))
            return true;
        *e = w.tabError().line > 0 ? refusedValueMessage(w, row) : w.error();
        return false;
    };

    // 1. The main member, in the order of the keys.
    const rt::TabLayout &mainLayout = reportLayout(ReportMember::Main);
    const int c3 = layoutColumn(mainLayout, "item_3"), c120 = layoutColumn(mainLayout, "item_120"),
              c1 = layoutColumn(mainLayout, "item_1"), c9 = layoutColumn(mainLayout, "item_9");
    QSet<QString> firstUnits;   // item_9 of the packed records
    const bool mainOk = walk.mainRows(
        [&](ReportRow &row, const AchievementKey &k, QString *e) {
            if (!add(ReportMember::Main, row, e))
                return false;
            // Noted only after the writer accepted the row, so m_records holds just the records
            // that were written.
            pkg->m_records.push_back(
                {k, row[static_cast<size_t>(c3)], row[static_cast<size_t>(c120)], row[static_cast<size_t>(c1)]});
            const QString &unitName = row[static_cast<size_t>(c9)];
            if (!unitName.isEmpty())
                firstUnits.insert(unitName);
            const long n = writerOf(ReportMember::Main).rows();
            if (n % 200 == 0)
                status(QStringLiteral("正在准备要导出的主表数据 ...... %1").arg(n));
            return true;
        },
        &why);
    // Taken before the check for failure. Keys without a record do not fail the build; they are
    // left in the package for the caller to see.
    pkg->m_missing = walk.missing();
    if (!mainOk)
        return fail(why);
    // The count inside the loop appears every 200 rows. With 450 records the user sees 200, 400
    // and then 450 from here.
    status(QStringLiteral("正在准备要导出的主表数据 ...... %1").arg(pkg->m_records.size()));

    // 2. The child members, achievement by achievement, by sequence number.
    long childRows = 0;
    // Runs after the main pass, when the key table no longer holds keys whose record was not
    // found.
    for (ReportMember m : kChildMembers) {
        const bool ok = walk.childRows(
            m,
            [&](ReportRow &row, QString *e) {
                if (!add(m, row, e))
                    return false;
                if (++childRows % 500 == 0)
                    status(QStringLiteral("正在准备要导出的附表数据 ...... %1").arg(childRows));
                return true;
            },
            &why);
        if (!ok)
            return fail(why);
    }

    // 3. Institutions named as a first completing unit, and their experts.
    const rt::TabLayout &unitLayout = reportLayout(ReportMember::Institutions);
    const int u9 = layoutColumn(unitLayout, "item_9"), ucode = layoutColumn(unitLayout, "unitcode");
    QSet<QString> unitCodes;
    bool ok = selectReportRows(
        tr, QStringLiteral("SELECT %1 FROM unit").arg(reportColumns(ReportMember::Institutions).join(u", ")), {},
        unitLayout,
        [&](ReportRow &row, QString *e) {
            const QString &name = row[static_cast<size_t>(u9)];
            // Returning true without adding the row skips it and goes on with the next one; false
            // would end the whole read.
            if (name.isEmpty() || !firstUnits.contains(name))
                return true;
            if (!add(ReportMember::Institutions, row, e))
                return false;
            // A unit without a code is packed all the same but brings in no experts.
            if (!row[static_cast<size_t>(ucode)].isEmpty())
                unitCodes.insert(row[static_cast<size_t>(ucode)]);
            return true;
        },
        &why);
    if (!ok)
        return fail(why);
    const int ecode = layoutColumn(reportLayout(ReportMember::Experts), "unitcode");
    ok = selectReportRows(
        tr, QStringLiteral("SELECT %1 FROM unitexpert").arg(reportColumns(ReportMember::Experts).join(u", ")), {},
        reportLayout(ReportMember::Experts),
        [&](ReportRow &row, QString *e) {
            const QString &code = row[static_cast<size_t>(ecode)];
            // unitCodes is complete only once the institutions have been read, so this query
            // cannot move before that one.
            if (code.isEmpty() || !unitCodes.contains(code))
                return true;
            return add(ReportMember::Experts, row, e);
        },
        &why);
    if (!ok)
        return fail(why);

    // 4. The files complete, packed under a temporary name and checked.
    std::vector<rt::PackMember> members;
    for (auto &w : writers) {
        // The row and byte counts are read only after finish(), and the file is handed to the
        // archive only then.
        if (!w->finish())
            return fail(w->error());
        pkg->m_rows[static_cast<size_t>(w->member())] = w->rows();
        pkg->m_bytes[static_cast<size_t>(w->member())] = w->bytes();
        members.push_back(rt::PackMember::fromFile(w->memberName(), work.filePath(w->memberName())));
    }
    status(QStringLiteral("正在打包导出文件，请等候...... "));
    std::vector<qint64> sizes;
    // members was filled in the order of the writers, so a member's position is also its index in
    // m_bytes. Both orders must stay the same, or sizes would be matched to the wrong files.
    for (const rt::PackMember &m : members)
        sizes.push_back(pkg->m_bytes[static_cast<size_t>(&m - members.data())]);
    if (!pkg->m_archive.stage(pkg->m_target, members, sizes, &why))
        return fail(why);
    return pkg;
}

// Inserts rows without opening a transaction of its own: if a later row or statement fails,
// undoing the earlier ones is up to the caller's transaction. Table and column names go into the
// SQL text as they are, so they must be names fixed by the program; only the values are bound. An
// empty list succeeds without touching the status of tr.
bool insertRows(rt::Transaction &tr, const QString &table, const QStringList &columns,
                const std::vector<QVariantList> &rows, QString *why) {
    if (rows.empty())
        return true;
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(u", "));
    // The placeholder group for one row: three columns give "(?, ?, ?)".
    QString one = QStringLiteral("(");
    for (qsizetype i = 0; i < columns.size(); ++i)
        one += i ? QStringLiteral(", ?") : QStringLiteral("?");
    one += u')';
    QSqlQuery q(tr.database());
    auto failed = [&](const QSqlError &e) {
        tr.setError(e);
        *why = tr.SQLErrText;
        return false;
    };
    // On SQLite one prepared single-row statement is run again for each row; other databases get
    // many rows in one statement.
    if (tr.dbms() == rt::Dbms::SQLite) {
        if (!q.prepare(head + one))
            return failed(q.lastError());
        for (const QVariantList &r : rows) {
            // A row shorter than the column list is filled up with NULL, since value() gives an
            // invalid QVariant past the end.
            for (qsizetype i = 0; i < columns.size(); ++i)
                q.bindValue(static_cast<int>(i), r.value(i));
            if (!q.exec())
                return failed(q.lastError());
        }
        // Reports the count of all rows, as if they had been inserted by a single statement.
        tr.setOk(static_cast<long>(rows.size()));
        return true;
    }
    // A few thousand values a statement.
    const size_t perStatement = std::max<size_t>(1, 4000 / std::max<qsizetype>(1, columns.size()));
    for (size_t at = 0; at < rows.size(); at += perStatement) {
        // The last statement may be shorter. Three columns allow 4000 / 3 = 1333 rows a statement,
        // so 3000 rows go as 1333, 1333 and 334.
        const size_t n = std::min(perStatement, rows.size() - at);
        QString sql = head;
        for (size_t i = 0; i < n; ++i) {
            if (i)
                sql += QStringLiteral(", ");
            sql += one;
        }
        // Prepared anew for each block, because the number of placeholders follows n.
        if (!q.prepare(sql))
            return failed(q.lastError());
        int p = 0;
        for (size_t i = 0; i < n; ++i)
            for (qsizetype c = 0; c < columns.size(); ++c)
                q.bindValue(p++, rows[at + i].value(c));
        if (!q.exec())
            return failed(q.lastError());
    }
    tr.setOk(static_cast<long>(rows.size()));
    return true;
}

// Fills the key table, made on first use and emptied on each later one, so it holds exactly the
// keys given. why should come in empty: some failures write their text only if nothing is there
// yet.
bool loadKeyTable(rt::Transaction &tr, const QString &table, const std::vector<AchievementKey> &keys, QString *why) {
    if (!tr.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (pos integer PRIMARY KEY, item_4 varchar(10) "
                                "NOT NULL, item_dqdm varchar(3) NOT NULL)")
                     .arg(table)) ||
        !tr.exec(QStringLiteral("DELETE FROM %1").arg(table))) {
        *why = tr.SQLErrText;
        return false;
    }
    std::vector<QVariantList> rows;
    rows.reserve(keys.size());
    // Positions start at 1 and follow the order of keys; sorting by pos later brings the records
    // back in that order.
    qlonglong pos = 0;
    for (const AchievementKey &k : keys)
        rows.push_back({++pos, k.item4, k.dqdm});
    // The keys are this connection's own (a temporary table): one unit for
    // speed, that only reads the database and takes no write lock.
    rt::TransactionScope scope(tr, rt::Transaction::Intent::Read);
    // Each step runs only if the one before it succeeded, so a failed insert is never committed.
    if (!scope.ok() ||
        !insertRows(tr, table, {QStringLiteral("pos"), QStringLiteral("item_4"), QStringLiteral("item_dqdm")}, rows,
                    why) ||
        !scope.commit()) {
        if (why->isEmpty())
            *why = tr.SQLErrText;
        return false;
    }
    return true;
}

PackageRowWalk::PackageRowWalk(rt::Transaction &tr, const QString &keyTable, const std::vector<AchievementKey> &keys)
    : m_tr(tr), m_table(keyTable), m_keys(keys) {}

PackageRowWalk::~PackageRowWalk() {
    // Only after a successful load: before that the table may not exist. The rows go, the table
    // stays for the next load.
    if (m_loaded)
        m_tr.exec(QStringLiteral("DELETE FROM %1").arg(m_table));
}

bool PackageRowWalk::loadKeys(QString *why) {
    QString e;
    if (!loadKeyTable(m_tr, m_table, m_keys, &e)) {
        *why = QStringLiteral("不能读取要导出的成果：%1").arg(e);
        return false;
    }
    m_loaded = true;
    return true;
}

// Sends the records to the sink in key order and finds the missing keys in the same pass. It needs
// loadKeys() before it, and should itself run before childRows(), because it removes the missing
// keys from the table.
bool PackageRowWalk::mainRows(const MainSink &sink, QString *why) {
    const rt::TabLayout &layout = reportLayout(ReportMember::Main);
    const int c4 = layoutColumn(layout, "item_4"), cdq = layoutColumn(layout, "item_dqdm"),
              cdr = layoutColumn(layout, "item_sjdr"), cdc = layoutColumn(layout, "item_sjdc");
    const QString zero = QStringLiteral("0");
    size_t next = 0;   // the next key expected
    m_missing.clear();
    const QString sql = QStringLiteral("SELECT %1 FROM %2 k JOIN vemb v ON v.item_4 = k.item_4 AND v.item_dqdm = "
                                       "k.item_dqdm ORDER BY k.pos")
                            .arg(prefixedColumns(reportColumns(ReportMember::Main), QStringLiteral("v")), m_table);
    const bool ok = selectReportRows(
        m_tr, sql, {}, layout,
        [&](ReportRow &row, QString *e) {
            const AchievementKey k{row[static_cast<size_t>(c4)], row[static_cast<size_t>(cdq)]};
            // Rows arrive in key order, so a key passed over has no record. With keys A, B, C and
            // rows A, C, the row C first moves B to m_missing and then steps past C. Without the
            // ORDER BY, keys that do have a record would be counted as missing.
            while (next < m_keys.size() && !(m_keys[next] == k))
                m_missing.push_back(m_keys[next++]);
            if (next < m_keys.size())
                ++next;
            // These two columns go out as "0" whatever the database holds; this must happen before
            // the sink gets the row.
            row[static_cast<size_t>(cdr)] = zero;
            row[static_cast<size_t>(cdc)] = zero;
            return sink(row, k, e);
        },
        why);
    if (!ok)
        return false;
    // Keys after the last row returned are missing too; with no rows at all, that is every key.
    while (next < m_keys.size())
        m_missing.push_back(m_keys[next++]);
    // Records gone meanwhile take no child rows either.
    for (const AchievementKey &k : m_missing)
        if (!m_tr.exec(QStringLiteral("DELETE FROM %1 WHERE item_4 = ? AND item_dqdm = ?").arg(m_table),
                       {k.item4, k.dqdm})) {
            *why = QStringLiteral("不能读取要导出的成果：%1").arg(m_tr.SQLErrText);
            return false;
        }
    return true;
}

// Rows come grouped by record, in key order, and by the member's sequence column within a record.
// Table and column names come from the member's definition, not from data.
bool PackageRowWalk::childRows(ReportMember member, const RowSink &sink, QString *why) {
    const ReportMemberDef &d = reportMember(member);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 k JOIN %3 c ON c.item_4 = k.item_4 AND c.item_dqdm = "
                                       "k.item_dqdm ORDER BY k.pos, c.%4")
                            .arg(prefixedColumns(reportColumns(member), QStringLiteral("c")), m_table,
                                 QString::fromLatin1(d.table), QString::fromLatin1(d.sequenceColumn));
    return selectReportRows(m_tr, sql, {}, reportLayout(member), sink, why);
}

// Empties the table on every way out of the guard's scope, so the keys do not stay behind on the
// connection.
KeyTableGuard::~KeyTableGuard() { tr.exec(QStringLiteral("DELETE FROM %1").arg(table)); }

// Compares names without regard to case and returns -1 if none matches. The callers here use the
// result as an index directly, so the names they pass must be in the layout.
int layoutColumn(const rt::TabLayout &layout, const char *name) {
    for (size_t i = 0; i < layout.size(); ++i)
        if (layout[i].name.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// Needed in the joins, where item_4 and item_dqdm exist on both sides: "item_4", "item_1" with
// alias "v" become "v.item_4, v.item_1".
QString prefixedColumns(const QStringList &cols, const QString &alias) {
    QStringList out;
    out.reserve(cols.size());
    for (const QString &c : cols)
        out << alias + u'.' + c;
    return out.join(QStringLiteral(", "));
}

} // namespace vemb
