// A driver for killing an export at chosen system calls by hand
// (tools/export-kill-loop); not a test.
//
//   vemb_export_crash run APPDIR OUTDIR      exports every unexported
//                                            achievement into OUTDIR
//   vemb_export_crash recover APPDIR         what the next start does
//   vemb_export_crash check APPDIR OUTDIR    exit 0 when the ledger, the
//       flags and OUTDIR/cgsb<code>.zip agree and no leftover of the
//       program is in OUTDIR or APPDIR; prints what it found.
//
// APPDIR is an installation (vemb10 --new-installation) whose own unit is a
// management agency.

#include "app/appcontext.h"
#include "app/startup.h"
#include "export/exportrun.h"
#include "formats/archive.h"
#include "runtime/fileops.h"
#include "runtime/transaction.h"
#include "shared/packagebuilder.h"
#include "shared/stagedarchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlRecord>

#include <cstdio>

namespace {

int usage() {
    std::fprintf(stderr, "usage: vemb_export_crash run APPDIR OUTDIR | recover APPDIR | check APPDIR OUTDIR\n");
    return 2;
}

bool connectIn(rt::Transaction &tr, const QString &app) {
    if (!rt::setCurrentDirectory(app) || !vemb::connectFromIni(tr, app)) {
        std::fprintf(stderr, "connect: %s\n", tr.SQLErrText.toLocal8Bit().constData());
        return false;
    }
    gs_apppath = vemb::captureAppPath(app);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication qapp(argc, argv);
    const QStringList args = qapp.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    const QString app = QDir(args[1]).absolutePath();
    rt::Transaction tr;
    if (!connectIn(tr, app))
        return 3;

    if (args[0] == QLatin1String("run") && args.size() == 3) {
        std::vector<vemb::ExportListRow> rows;
        tr.select(QStringLiteral("SELECT item_4, item_dqdm, item_1 FROM vemb WHERE item_sjdc = '0' ORDER BY item_4"), {},
                  [&](const QSqlRecord &r) {
                      rows.push_back({{r.value(0).toString(), r.value(1).toString()}, r.value(2).toString(), true});
                      return true;
                  });
        const vemb::ExportOutcome o = vemb::runExport(tr, QDir(args[2]).absolutePath(), rows);
        // Without a user the classified question is answered Cancel.
        if (o.kind == vemb::ExportOutcome::Kind::Question)
            std::fprintf(stderr, "%s\n", qPrintable(o.question.text));
        else if (o.kind != vemb::ExportOutcome::Kind::Done && !o.message.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(o.message));
        std::printf("outcome %d batch %s exported %ld\n", int(o.kind), qPrintable(o.batch), o.exported);
        return o.kind == vemb::ExportOutcome::Kind::Done ? 0 : 1;
    }
    if (args[0] == QLatin1String("recover") && args.size() == 2) {
        for (const vemb::InterruptedExport &e : vemb::finishInterruptedExports(tr))
            std::printf("told: %s\n", e.message.toLocal8Bit().constData());
        return 0;
    }
    if (args[0] == QLatin1String("check") && args.size() == 3) {
        const QString out = QDir(args[2]).absolutePath();
        QString why;
        const std::optional<vemb::OwnPackage> own = vemb::ownPackage(tr, &why);
        if (!own)
            return 3;
        const long ledger = tr.selectValue(QStringLiteral("SELECT count(*) FROM dcqkk")).value_or(-1).toLongLong();
        const long flags =
            tr.selectValue(QStringLiteral("SELECT count(*) FROM vemb WHERE item_sjdc = '1'")).value_or(-1).toLongLong();
        // The package: the older one (no member) or the batch's.
        const QString zip = rt::joinPath(out, own->names.archiveName());
        long packaged = 0;
        rt::ArchiveError err;
        if (auto un = rt::unpackArchive(zip, vemb::reportExpectedMembers(own->names), &err))
            packaged = un->bytes(own->names.member(vemb::ReportMember::Main)).count("\r\n");
        QStringList leftovers;
        for (const QString &d : {out, app})
            for (const QString &n : QDir(d).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
                if (n.startsWith(u'.') || n.startsWith(QLatin1String("vemb10-export-")))
                    leftovers << n;
        for (const QString &n : QDir(QDir::tempPath()).entryList({QStringLiteral("vemb10-package-*")}, QDir::Dirs))
            leftovers << QDir::tempPath() + u'/' + n;
        leftovers.removeAll(QStringLiteral(".vemb10.lock"));
        const bool agree = ledger == flags && ledger == packaged;
        std::printf("ledger %ld flags %ld package %ld leftovers %s -> %s\n", ledger, flags, packaged,
                    qPrintable(leftovers.join(u' ')), agree && leftovers.isEmpty() ? "AGREE" : "DISAGREE");
        return agree && leftovers.isEmpty() ? 0 : 1;
    }
    return usage();
}
