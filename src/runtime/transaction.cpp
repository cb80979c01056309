/*
 * Runs a transaction object's connection, statements and nested transactions over one named Qt
 * connection, and reports results in SQLCode, SQLNRows, SQLDBCode and SQLErrText. Connect opens
 * the connection; exec and select then pass through run(), which refuses to work without one.
 * begin, commit and rollback count a depth, and only the outermost level reaches the server. An
 * error recorded inside a transaction marks the whole unit for rollback, so the outermost commit
 * then rolls back and reports the first failure. Functions given to afterCommit wait for that
 * outermost commit.
 */
#include "runtime/transaction.h"

#include "runtime/pgbulk.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

rt::Transaction sqlca;

namespace rt {
namespace {

// Numbers the connection names, so that two Transaction objects never share one entry in Qt's
// connection registry.
QAtomicInt g_connectionCounter;
// In milliseconds. Connect reads it when it sets up a connection, so a later change does not alter
// the wait that connection was given.
QAtomicInt g_lockWait = 5000;

// "ConnectString='DSN=x;UID=y'" → "DSN=x;UID=y"; other parameters ignored.
QString connectStringFrom(const QString &dbparm) {
    static const QRegularExpression re(
        QStringLiteral("connectstring\\s*=\\s*(?:'([^']*)'|\"([^\"]*)\"|([^,]*))"),
        QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(dbparm);
    if (!m.hasMatch())
        return QString();
    // The pattern has one group for each way of quoting: single, double or none up to the next
    // comma. At most one of them holds text; when none does, the caller gets an empty string and
    // falls back to Database.
    for (int i = 1; i <= 3; ++i)
        if (m.capturedLength(i) > 0)
            return m.captured(i).trimmed();
    return QString();
}

} // namespace

// Matches by prefix, so "SQLite3" and "ODBC" are both recognized. An empty name and an unknown one
// both give None; Connect looks at DBMS again to word the two errors differently.
Dbms dbmsFromName(const QString &name) {
    QString n = name.trimmed().toLower();
    if (n.isEmpty())
        return Dbms::None;
    if (n.startsWith(u"sqlite"))
        return Dbms::SQLite;
    if (n.startsWith(u"odb"))
        return Dbms::ODBC;
    if (n.startsWith(u"postgres") || n == u"pgsql" || n == u"psql" || n == u"pg")
        return Dbms::PostgreSQL;
    return Dbms::None;
}

// Makes text literal inside a LIKE pattern: "50%_a" becomes "50\%\_a". SQLite has no escape
// character by default, so there the statement has to say ESCAPE '\' itself.
QString escapeLike(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

Transaction::Transaction()
    : m_name(QStringLiteral("vemb10-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1))) {}

Transaction::~Transaction() {
    // The global object is destroyed after the SQL module's own registry;
    // it may only clean up while the application object exists (the
    // frame's exit has disconnected it by then anyway).
    if (QCoreApplication::instance())
        dropConnection();
}

void setLockWait(int milliseconds) { g_lockWait.storeRelaxed(std::max(0, milliseconds)); }
int lockWait() { return g_lockWait.loadRelaxed(); }

QString busyText() { return QStringLiteral("数据库正由其他工作站使用，请稍后再试。"); }

// Replaces known database messages with wording for the user, by the first phrase found anywhere
// in the text regardless of case: "ERROR: deadlock detected" gives the first wording. The original
// then goes to stderr, since it is shown nowhere else. Other text comes back unchanged, its own
// replacements included, so passing a text through twice does no harm.
QString systemErrorText(const QString &databaseText) {
    struct Wording {
        std::initializer_list<const char *> english;
        const char *words;
    };
    static const Wording wordings[] = {
        {{"database is locked", "database table is locked", "database schema is locked", "lock timeout",
          "could not obtain lock", "deadlock detected"},
         "数据库正由其他工作站使用，请稍后再试。"},
        {{"database or disk is full", "no space left on device", "could not extend file", "disk quota exceeded"},
         "磁盘空间已满，数据库不能写入。请腾出磁盘空间后再试。"},
        {{"attempt to write a readonly database", "read-only transaction", "read-only file system",
          "readonly database"},
         "数据库只能读取，不能写入。请检查数据库文件及其所在目录的写权限后再试。"},
    };
    for (const Wording &w : wordings)
        for (const char *e : w.english)
            if (databaseText.contains(QLatin1StringView(e), Qt::CaseInsensitive)) {
                std::fprintf(stderr, "vemb10: %s\n", databaseText.toLocal8Bit().constData());
                return QString::fromUtf8(w.words);
            }
    return databaseText;
}

// Records a failure in the four public fields. Inside a transaction it also condemns the unit, so
// a caller that ignores the error still cannot commit half of the work.
void Transaction::setError(const QString &text, long dbCode) {
    const QString shown = systemErrorText(text);
    SQLCode = -1;
    SQLNRows = 0;
    SQLDBCode = dbCode;
    SQLErrText = shown;
    if (m_depth > 0)
        markRollbackOnly(shown, dbCode, true);
}

void Transaction::markRollbackOnly(const QString &text, long code, bool restart) {
    // A call that arrives while the restart below is under way must not begin a second one.
    if (m_restarting)
        return;
    // Only the first failure is kept. Later ones are often its consequences, and the outermost
    // commit should report the cause.
    if (!m_rollbackOnly) {
        m_rollbackOnly = true;
        m_failure = text.isEmpty() ? QStringLiteral("事务已回滚。") : text;
        m_failureCode = code;
    }
    if (!restart || !pgTransactionFailed(*this))
        return;
    // The server refuses every statement of a transaction that saw a
    // failure, DEALLOCATE included; a new transaction on the server lets the
    // unit go on to its end (which rolls back) and frees what it prepared.
    m_restarting = true;
    QSqlDatabase db = database();
    db.rollback();
    // When no new server transaction can be opened, this flag makes run() refuse every statement
    // until the unit ends; otherwise they would run outside any transaction and take effect one by
    // one.
    m_serverOutside = !db.transaction();
    m_restarting = false;
}

void Transaction::clearTransactionState() {
    m_rollbackOnly = false;
    m_failure.clear();
    m_failureCode = 0;
    m_serverOutside = false;
}

void Transaction::setOk(long rows) {
    SQLCode = 0;
    SQLNRows = rows;
    SQLDBCode = 0;
    SQLErrText.clear();
}

// Joins the database's text and the driver's, leaving out the driver's when it is already
// contained: "no such table: t" and "Unable to execute statement" become one line.
QString databaseErrorText(const QSqlError &e) {
    QString text = e.databaseText();
    if (text.isEmpty())
        text = e.driverText();
    else if (!e.driverText().isEmpty() && !text.contains(e.driverText()))
        text = text + u' ' + e.driverText();
    return systemErrorText(text.trimmed());
}

void Transaction::setError(const QSqlError &e) {
    bool ok = false;
    // Native codes need not be numbers. PostgreSQL's "42P01" does not convert, so SQLDBCode
    // becomes 0 and only the text tells what happened.
    long code = e.nativeErrorCode().toLong(&ok);
    setError(databaseErrorText(e), ok ? code : 0);
}

QString Transaction::databaseFile() const {
    if (dbms() != Dbms::SQLite)
        return QString();
    QString name = Database.trimmed();
    if (name.isEmpty())
        return QString();
    QFileInfo fi(name);
    // A relative name is taken from m_baseDir, and from the process's current directory only when
    // no base is set.
    if (fi.isRelative())
        fi = QFileInfo(QDir(m_baseDir.isEmpty() ? QDir::currentPath() : m_baseDir), name);
    return fi.absoluteFilePath();
}

// Opens the connection that the public fields describe, closing an open one first. It returns
// SQLCode: 0 once the first statements have run, -1 otherwise, and a failure leaves nothing
// registered under m_name.
long Transaction::Connect() {
    if (isConnected())
        Disconnect();
    // Cleared before the first setError below, which would otherwise see an old depth and mark a
    // unit that no longer exists.
    m_depth = 0;
    clearTransactionState();
    QString driver;
    switch (dbms()) {
    case Dbms::SQLite:
        driver = QStringLiteral("QSQLITE");
        break;
    case Dbms::ODBC:
        driver = QStringLiteral("QODBC");
        break;
    case Dbms::PostgreSQL:
        driver = QStringLiteral("QPSQL");
        break;
    case Dbms::None:
        setError(DBMS.trimmed().isEmpty()
                     ? QStringLiteral("没有指定数据库接口（vemb10.ini 中的 dbms）。")
                     : QStringLiteral("不支持的数据库接口：%1").arg(DBMS));
        return SQLCode;
    }
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        setError(QStringLiteral("数据库驱动 %1 没有安装。").arg(driver));
        return SQLCode;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
    // Set before the connection opens, so that dropConnection also removes an entry whose open
    // failed.
    m_registered = true;
    // Filled inside the switch and reported after it, where the handle db can be released before
    // the connection is removed.
    QString prepError;
    switch (dbms()) {
    case Dbms::SQLite: {
        QString file = databaseFile();
        if (file.isEmpty()) {
            prepError = QStringLiteral("没有指定数据库文件（vemb10.ini 中的 database）。");
            break;
        }
        QFileInfo fi(file);
        // SQLite would create a missing file when opening it, and a mistyped path would then look
        // like an empty database.
        if (!fi.exists() || fi.isDir()) {
            prepError = QStringLiteral("数据库文件不存在：%1").arg(file);
            break;
        }
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockWait()));
        break;
    }
    case Dbms::ODBC: {
        QString cs = connectStringFrom(DBParm);
        if (cs.isEmpty())
            cs = Database.trimmed();
        db.setDatabaseName(cs);
        db.setUserName(LogID.isEmpty() ? UserID : LogID);
        db.setPassword(LogPass.isEmpty() ? DBPass : LogPass);
        break;
    }
    case Dbms::PostgreSQL: {
        QString host = ServerName.trimmed();
        int port = -1;
        // ":5433" is a port on the default host (libpq's socket).
        qsizetype colon = host.lastIndexOf(u':');
        // "db1:5433" gives host db1 and port 5433. When what follows the last colon is not a
        // number, the whole text stays the host and the driver's default port applies.
        if (colon >= 0) {
            bool ok = false;
            int p = host.mid(colon + 1).toInt(&ok);
            if (ok) {
                port = p;
                host = host.left(colon);
            }
        }
        if (!host.isEmpty())
            db.setHostName(host);
        if (port > 0)
            db.setPort(port);
        db.setDatabaseName(Database.trimmed());
        db.setUserName(LogID.isEmpty() ? UserID : LogID);
        db.setPassword(LogPass.isEmpty() ? DBPass : LogPass);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        break;
    }
    case Dbms::None:
        break;
    }

    if (!prepError.isEmpty()) {
        // Qt requires that no handle to a connection is left when it is removed, so db is emptied
        // before dropConnection runs.
        db = QSqlDatabase();
        dropConnection();
        setError(prepError);
        return SQLCode;
    }
    if (!db.open()) {
        // Copied out first, because the next two lines destroy the connection that holds it.
        QSqlError e = db.lastError();
        db = QSqlDatabase();
        dropConnection();
        setError(e);
        if (SQLErrText.isEmpty())
            SQLErrText = QStringLiteral("无法连接数据库。");
        return SQLCode;
    }
    QStringList first;   // the connection's first statements; one that fails ends it
    if (dbms() == Dbms::PostgreSQL) {
        // A statement that waits for another desk's lock gives up after the
        // bounded wait (busyText()), advisory locks included.  The server's
        // notices ("already exists, skipping") are not for the user.
        first << QStringLiteral("SET lock_timeout = %1").arg(lockWait())
              << QStringLiteral("SET client_min_messages = warning");
    }
    if (dbms() == Dbms::SQLite) {
        // Opening never reads the file; a first query tells a database from
        // any other file.
        first << QStringLiteral("SELECT count(*) FROM sqlite_master");
    }
    for (const QString &sql : first) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            QSqlError e = q.lastError();
            // The query holds on to the connection too, so it is released before db.
            q = QSqlQuery();
            db = QSqlDatabase();
            dropConnection();
            setError(e);
            return SQLCode;
        }
    }
    setOk();
    return SQLCode;
}

void Transaction::dropConnection() {
    if (m_registered && QSqlDatabase::contains(m_name)) {
        {
            // The inner block ends this handle's life before removeDatabase is called. The false
            // argument keeps Qt from opening a closed connection just to fetch it.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    m_registered = false;
}

// Resets the depth before closing, so an open transaction is abandoned rather than committed, and
// later commit or rollback calls find nothing pending.
long Transaction::Disconnect() {
    m_depth = 0;
    m_heldLocks.clear();
    clearTransactionState();
    dropConnection();
    setOk();
    return SQLCode;
}

bool Transaction::isConnected() const {
    return m_registered && QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Transaction::database() const { return QSqlDatabase::database(m_name, false); }

// The common path of exec and select. A failure fills the error fields here; after a success the
// fields are still the old ones, and the caller sets them once it knows the row count.
bool Transaction::run(QSqlQuery &q, const QString &sql, const QVariantList &args) {
    if (!isConnected()) {
        setError(QStringLiteral("没有连接数据库。"));
        return false;
    }
    if (m_depth > 0 && m_serverOutside) {
        // The server's transaction could not be restarted after a failure:
        // nothing more may run as if it were inside the unit.
        setError(m_failure, m_failureCode);
        return false;
    }
    // Rows are read once from front to back, so the driver need not cache them. This has to be set
    // before the query is prepared or run.
    q.setForwardOnly(true);
    // Statements without values run directly: servers cannot prepare DDL.
    if (args.isEmpty()) {
        if (!q.exec(sql)) {
            setError(q.lastError());
            return false;
        }
        return true;
    }
    if (!q.prepare(sql)) {
        setError(q.lastError());
        return false;
    }
    for (const QVariant &v : args)
        q.addBindValue(v);
    if (!q.exec()) {
        setError(q.lastError());
        return false;
    }
    return true;
}

bool Transaction::exec(const QString &sql, const QVariantList &args) {
    QSqlQuery q(database());
    if (!run(q, sql, args))
        return false;
    setOk(q.isSelect() ? 0 : q.numRowsAffected());
    return true;
}

// Hands the rows to onRow until it returns false; the row that stopped the loop is counted as
// well. Finding no row is a success with SQLCode 100, so the returned value alone does not tell
// that anything was found.
bool Transaction::select(const QString &sql, const QVariantList &args,
                         const std::function<bool(const QSqlRecord &)> &onRow) {
    QSqlQuery q(database());
    if (!run(q, sql, args))
        return false;
    long n = 0;
    while (q.next()) {
        ++n;
        if (!onRow(q.record()))
            break;
    }
    // next() returns false both at the end and when fetching fails; only the query's last error
    // tells the two apart.
    if (q.lastError().isValid()) {
        setError(q.lastError());
        return false;
    }
    setOk(n);
    if (n == 0)
        SQLCode = 100;
    return true;
}

Transaction::Found Transaction::selectRow(const QString &sql, const QVariantList &args,
                                          QVariantList *row) {
    int count = 0;
    bool ok = select(sql, args, [&](const QSqlRecord &r) {
        ++count;
        if (count == 1 && row) {
            row->clear();
            for (int i = 0; i < r.count(); ++i) {
                QVariant v = r.value(i);
                // A typed null becomes an invalid QVariant, so callers have one form of NULL to
                // test for.
                row->append(v.isNull() ? QVariant() : v);
            }
        }
        // Stops at the second row, which is enough to prove that the result is not unique. The
        // caller's row keeps the values of the first.
        return count < 2;
    });
    if (!ok)
        return Found::Error;
    if (count == 0)
        return Found::None;
    if (count > 1) {
        // The fields are set directly, not through setError, so an ambiguous result does not mark
        // an open transaction for rollback.
        SQLCode = -1;
        SQLErrText = QStringLiteral("查询返回了多行结果。");
        return Found::Many;
    }
    SQLCode = 0;
    SQLNRows = 1;
    return Found::One;
}

// No row, several rows and an error all give nullopt; SQLCode is 100 for the first and -1 for the
// others. A NULL in the single row gives a present optional that holds an invalid QVariant.
std::optional<QVariant> Transaction::selectValue(const QString &sql, const QVariantList &args) {
    QVariantList row;
    if (selectRow(sql, args, &row) != Found::One || row.isEmpty())
        return std::nullopt;
    return row.front();
}

// Opens a transaction, or joins the open one by raising the depth. Each call that returns true
// needs one commit or rollback; one that returns false has not raised the depth and must not be
// paired.
bool Transaction::begin(Intent intent) {
    if (!isConnected()) {
        setError(QStringLiteral("没有连接数据库。"));
        return false;
    }
    if (m_depth > 0) {
        // Only a write inside a read-only unit is refused; a read may join a writing unit. The
        // refusal goes through setError, so it also marks the outer unit for rollback.
        if (m_readOnly && intent == Intent::Write) {
            setError(QStringLiteral("写入数据库的操作不能在只读的事务中开始。"));
            return false;
        }
        ++m_depth;
        return true;
    }
    QSqlDatabase db = database();
    if (dbms() == Dbms::SQLite) {
        // The write lock is taken at the start, so that two connections to
        // one file wait for each other (busy timeout) instead of one failing
        // when it moves from reading to writing.  A read takes none.
        QSqlQuery q(db);
        if (!q.exec(intent == Intent::Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"))) {
            setError(q.lastError());
            return false;
        }
    } else if (!db.transaction()) {
        setError(db.lastError());
        return false;
    }
    m_depth = 1;
    clearTransactionState();
    m_readOnly = intent == Intent::Read;
    m_heldLocks.clear();
    setOk();
    return true;
}

bool Transaction::commit() {
    if (m_depth == 0)
        return true;   // auto-commit: nothing pending
    // An inner commit sends nothing: from depth 2 it goes to 1 and returns true. When the unit is
    // already condemned it returns false, so the inner caller learns at once that its work will
    // not last.
    if (--m_depth > 0) {
        if (!m_rollbackOnly)
            return true;
        setError(m_failure, m_failureCode);
        return false;
    }
    QSqlDatabase db = database();
    if (m_rollbackOnly) {
        // Copied because clearTransactionState empties both members. setError comes after it, with
        // the depth at 0, and so does not mark the finished unit again.
        const QString text = m_failure;
        const long code = m_failureCode;
        db.rollback();
        clearTransactionState();
        setError(text, code);
        endTransaction(false);
        return false;
    }
    if (!db.commit()) {
        QSqlError e = db.lastError();
        // A commit that fails can leave the transaction open, as SQLite does when the file is
        // busy, so it is rolled back here, after the error has been copied.
        db.rollback();
        setError(e);
        endTransaction(false);
        return false;
    }
    endTransaction(true);
    return true;
}

// Runs f at once when no transaction is open. Otherwise f waits for the outermost commit, even
// when an inner level added it, and is dropped if the unit rolls back.
void Transaction::afterCommit(std::function<void()> f) {
    if (m_depth == 0)
        f();
    else
        m_afterCommit.push_back(std::move(f));
}

void Transaction::endTransaction(bool committed) {
    m_heldLocks.clear();
    std::vector<std::function<void()>> hooks;
    // The list is emptied before any function runs. The depth is already 0 here, so a function may
    // begin a transaction of its own without meeting the old entries.
    hooks.swap(m_afterCommit);
    if (committed)
        for (auto &f : hooks)
            f();
}

bool Transaction::rollback() {
    if (m_depth == 0)
        return true;
    if (--m_depth > 0) {
        // An inner level cannot undo its own part alone, so it condemns the whole unit and the
        // outermost commit will fail. The current error, if SQLCode shows one, is passed on as the
        // reason.
        markRollbackOnly(SQLCode == -1 ? SQLErrText : QString(), SQLCode == -1 ? SQLDBCode : 0, false);
        return true;
    }
    clearTransactionState();
    endTransaction(false);
    QSqlDatabase db = database();
    long code = SQLCode;
    QString text = SQLErrText;
    bool ok = db.rollback();
    // Keep the error that caused the rollback.
    SQLCode = code;
    SQLErrText = text;
    return ok;
}

QStringList Transaction::tables() const {
    QStringList out;
    if (!isConnected())
        return out;
    // Names are lowered here and in hasTable, which makes that lookup independent of case. The
    // list is fetched from the database on each call.
    for (const QString &t : database().tables(QSql::Tables))
        out << t.toLower();
    return out;
}

bool Transaction::hasTable(const QString &table) const {
    return tables().contains(table.toLower());
}

} // namespace rt
