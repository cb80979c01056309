// vemb10-bench codetables [ROWS]
//
// The code-table update of a generated "ztflb.zip" of ROWS classification
// rows (60000 by default), from the package to the committed table: the
// package unpacked (as its choice does), the member read and checked whole
// and the rows of ztflh replaced in one transaction (as "导入" does);
// against the sqlite3 shell's `.import` of the same member (converted to
// UTF-8 beforehand, so that both tables hold the same text) into the same
// table of another fresh installation, with the deletion of the old rows in
// the same transaction.  Each timing is the best of five runs, ours and the
// shell's taken in turns; the unpacking's share is shown on its own line.
// The last line is the ratio.

#include "app/provision.h"
#include "app/startup.h"
#include "bench/command.h"
#include "bench/measure.h"
#include "codetables/packagechoice.h"
#include "codetables/systemimport.h"
#include "formats/archive.h"
#include "formats/codec.h"
#include "runtime/fileops.h"
#include "runtime/transaction.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {


const char16_t kHan[] = u"科学技术研究工业农业医药卫生经济管理文化教育语言文字数学物理化学天文地球生物"
                        u"工程材料能源机械电子通信计算机自动化建筑水利交通运输航空航天环境安全军事历史"
                        u"地理哲学宗教社会政治法律艺术体育综合理论方法应用设计制造加工检测分析系统";

QString name(QRandomGenerator &rng, int minChars, int maxChars) {
    const int n = minChars + static_cast<int>(rng.bounded(maxChars - minChars + 1));
    QString s;
    s.reserve(n);
    const int alphabet = static_cast<int>(std::size(kHan)) - 1;
    for (int i = 0; i < n; ++i)
        s += QChar(kHan[rng.bounded(alphabet)]);
    return s;
}

// A classification tree as the upper level issues it: 22 top classes
// (A .. Z without a few letters), then levels below them whose codes extend
// their parent's ("TP", "TP3", "TP31", "TP311", "TP311.1" ...).
QByteArray classificationMember(int rows) {
    QRandomGenerator rng(20240601);
    const QString tops = QStringLiteral("ABCDEFGHIJKNOPQRSTUVXZ");
    QByteArray out;
    out.reserve(rows * 64);
    int made = 0;
    auto line = [&](int level, const QString &code, const QStringList &parents, int end) {
        QString l = QString::number(level) + u'\t' + code + u'\t' + name(rng, 4, 24);
        for (int i = 0; i < 3; ++i)
            l += u'\t' + (i < parents.size() ? parents[i] : QString());
        l += u'\t' + QString::number(end);
        out += *rt::toGbk(l) + "\r\n";
        ++made;
    };
    // Breadth by level until the wanted number of rows.
    struct Node {
        QString code;
        QStringList parents;
        int level;
    };
    std::vector<Node> frontier;
    for (QChar t : tops) {
        if (made >= rows)
            break;
        line(1, QString(t), {QString(t)}, 0);
        frontier.push_back({QString(t), {QString(t)}, 1});
    }
    while (made < rows && !frontier.empty()) {
        std::vector<Node> next;
        for (const Node &n : frontier) {
            const int children = 3 + static_cast<int>(rng.bounded(8));
            for (int c = 0; c < children && made < rows; ++c) {
                QString code = n.code;
                if (n.level == 4)
                    code += u'.';
                code += QString::number(c);
                if (code.size() > 11)
                    continue;
                QStringList parents = n.parents;
                if (parents.size() < 3)
                    parents << code;
                const bool leaf = n.level >= 5 || rng.bounded(4) == 0;
                line(n.level + 1, code, parents, leaf ? 1 : 0);
                if (!leaf)
                    next.push_back({code, parents, n.level + 1});
            }
        }
        frontier = std::move(next);
    }
    return out;
}

bool freshInstallation(const QString &dir, QString *db) {
    QString msg;
    if (vemb::newInstallation(dir, &msg) != vemb::ProvisionResult::Created) {
        std::fprintf(stderr, "%s\n", qPrintable(msg));
        return false;
    }
    *db = rt::joinPath(dir, QStringLiteral("vemb10.db"));
    return true;
}

// What both tables must agree on.
QString summary(rt::Transaction &tr) {
    QVariantList row;
    if (tr.selectRow(QStringLiteral("select count(*), sum(length(xxmc)), sum(endlevel), min(xxdm), max(xxdm), "
                                    "count(dm3) from ztflh"),
                     {}, &row) != rt::Transaction::Found::One)
        return QString();
    QStringList out;
    for (const QVariant &v : row)
        out << v.toString();
    return out.join(u' ');
}

constexpr int kRuns = 5;

int run(const QStringList &args) {
    const int rows = args.isEmpty() ? 60000 : args.front().toInt();
    if (rows <= 0) {
        std::fprintf(stderr, "usage: vemb10-bench codetables [ROWS]\n");
        return 2;
    }
    QTemporaryDir work;
    const QString ours = rt::joinPath(work.path(), QStringLiteral("ours"));
    const QString shell = rt::joinPath(work.path(), QStringLiteral("shell"));
    QString oursDb, shellDb;
    if (!work.isValid() || !rt::setCurrentDirectory(work.path()) || !QDir().mkpath(ours) || !QDir().mkpath(shell) ||
        !freshInstallation(ours, &oursDb) || !freshInstallation(shell, &shellDb))
        return 1;

    // The package and, for the shell, its member as UTF-8 text.
    const QByteArray member = classificationMember(rows);
    const QString package = rt::joinPath(work.path(), QStringLiteral("ztflb.zip"));
    rt::ArchiveError aerr;
    if (!rt::packArchive(package, rt::ArchiveFormat::Zip, {rt::PackMember::fromBytes(QStringLiteral("ztflb.txt"), member)},
                         rt::PackMode::Replace, &aerr)) {
        std::fprintf(stderr, "%s\n", qPrintable(aerr.message));
        return 1;
    }
    const QString utf8 = rt::joinPath(work.path(), QStringLiteral("ztflb-utf8.txt"));
    if (!rt::writeFileAtomically(utf8, rt::fromGb18030(member)->toUtf8()))
        return 1;

    bool ok = true;
    rt::Transaction tr;
    if (!vemb::connectFromIni(tr, ours)) {
        std::fprintf(stderr, "%s\n", qPrintable(tr.SQLErrText));
        return 1;
    }
    // From the package to the committed table: the unpacking that the
    // choice of the package does (cb_1) and what "导入" does.
    const vemb::CodeTablePackage &p = *vemb::codeTablePackage(1);
    double unpackS = -1;
    auto update = [&] {
        QElapsedTimer t;
        t.start();
        vemb::PackageChoice choice;
        if (choice.choose(package, QStringLiteral("ztflb.zip"), {QStringLiteral("ztflb.zip")}, p.member()) !=
            vemb::PackageChoice::Outcome::Unpacked) {
            std::fprintf(stderr, "%s\n", qPrintable(choice.reason()));
            return false;
        }
        const double u = t.nsecsElapsed() / 1e9;
        if (unpackS < 0 || u < unpackS)
            unpackS = u;
        const vemb::CodeTableLoad r = vemb::loadCodeTable(tr, p, choice.memberBytes(), choice.memberName());
        if (r.result == vemb::CodeTableLoad::Result::Replaced)
            return true;
        std::fprintf(stderr, "%s\n", qPrintable(r.message));
        return false;
    };
    const QByteArray script = QStringLiteral("begin;\ndelete from ztflh;\n.mode tabs\n.import '%1' ztflh\ncommit;\n")
                                  .arg(utf8)
                                  .toUtf8();
    auto import = [&] {
        QProcess sh;
        sh.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), shellDb});
        sh.write(script);
        sh.closeWriteChannel();
        if (!sh.waitForFinished(600000) || sh.exitStatus() != QProcess::NormalExit || sh.exitCode() != 0) {
            std::fprintf(stderr, "sqlite3: %s\n", sh.readAllStandardError().constData());
            return false;
        }
        return true;
    };
    // Taken in turns, so that a change of the machine's load falls on both.
    double oursS = -1, shellS = -1;
    bench::bestInTurns(kRuns, update, import, &oursS, &shellS, &ok);
    if (!ok)
        return 1;
    const QString oursTable = summary(tr);
    tr.Disconnect();
    rt::Transaction check;
    check.DBMS = QStringLiteral("SQLite");
    check.Database = shellDb;
    const QString shellTable = check.Connect() == 0 ? summary(check) : QString();
    check.Disconnect();
    if (oursTable.isEmpty() || oursTable != shellTable || !oursTable.startsWith(QString::number(rows) + u' ')) {
        std::fprintf(stderr, "the tables differ: ours %s, shell %s\n", qPrintable(oursTable), qPrintable(shellTable));
        return 1;
    }
    std::printf("rows %d\n", rows);
    std::printf("member_bytes %lld\n", static_cast<long long>(member.size()));
    std::printf("package_unpack_s %.3f\n", unpackS);
    std::printf("codetable_update_s %.3f\n", oursS);
    std::printf("sqlite3_import_s %.3f\n", shellS);
    std::printf("codetable_update_ratio %.2f\n", oursS / shellS);
    return 0;
}

} // namespace

VEMB_BENCH_COMMAND("codetables", "[ROWS]  the code-table update of ztflb.zip against the sqlite3 shell's .import", run);
