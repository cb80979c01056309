/*
 * Asks the user for one existing file and reports its full path and bare name. GetFileOpenName
 * packs its arguments into a request, then either an installed handler or a modal Qt dialog
 * answers it, and both answers take the same path afterwards. Two function-local statics, the
 * handler and the last folder used, live for the whole process and carry state from one call to
 * the next.
 */
#include "runtime/ui/filedialog.h"

#include "runtime/fileops.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStringList>

#include <memory>

namespace rt {
namespace {

FileOpenHandler &handler() {
    static FileOpenHandler h;
    return h;
}

// The last folder a file was chosen from, where the next dialog starts.
QString &lastDirectory() {
    static QString d;
    return d;
}

// Letters already inside a [...] set are copied as they stand, because a set nested in a set would
// change the pattern. Characters without case pass through too: "*.D1" becomes "*.[dD]1".
QString caseless(const QString &pattern) {
    QString out;
    bool inSet = false;
    for (QChar c : pattern) {
        if (c == u'[')
            inSet = true;
        else if (c == u']')
            inSet = false;
        if (!inSet && c.isLetter() && c.toLower() != c.toUpper())
            out += u'[' + QString(c.toLower()) + QString(c.toUpper()) + u']';
        else
            out += c;
    }
    return out;
}

// The file dialog's list with its sizes and dates in the application's
// locale: Qt's file model writes them in the environment's locale
// (QLocale::system()), whatever the application chose.
class LocalSizesAndDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        // Folders have no size to format, so they fall through to the base model, as do the other
        // columns and roles.
        if (role == Qt::DisplayRole && files) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == 1 && !files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
            if (index.column() == 3)
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

void localiseFileDialog(QFileDialog *dlg) {
    // This must come before setProxyModel, which has no effect on a native dialog. The dialog is
    // the proxy's parent and deletes it.
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    dlg->setProxyModel(new LocalSizesAndDates(dlg));
}

QString qtNameFilter(const QString &runtimeFilter) {
    const QStringList parts = runtimeFilter.split(u',');
    QStringList filters;
    // Stepping by pairs drops a last part that has no partner: "A,*.x;*.y,B" gives "A (*.[xX]
    // *.[yY])". An empty filter gives an empty result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts.at(i + 1).split(u';', Qt::SkipEmptyParts))
            patterns << caseless(p.trimmed());
        // QFileDialog takes the last "(...)" of an entry as its patterns.
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i).trimmed(), patterns.join(u' '));
    }
    return filters.join(QStringLiteral(";;"));
}

QFileDialog *createFileOpenDialog(const FileOpenRequest &req, QWidget *parent) {
    auto *dlg = new QFileDialog(parent, req.title, req.directory, req.nameFilter);
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    localiseFileDialog(dlg);
    // "files(*.ZIP)" rather than "files(*.ZIP) (*.[zZ][iI][pP])".
    dlg->setOption(QFileDialog::HideNameFilterDetails);
    if (!req.extension.isEmpty())
        dlg->setDefaultSuffix(req.extension);
    return dlg;
}

FileOpenHandler setFileOpenHandler(FileOpenHandler h) {
    // The old handler is moved out before the slot is overwritten, so a caller can put it back
    // later.
    FileOpenHandler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

int GetFileOpenName(const QString &title, QString &pathName, QString &fileName, const QString &extension,
                    const QString &filter, QWidget *parent) {
    FileOpenRequest req;
    req.title = title;
    req.extension = extension;
    req.filter = filter;
    req.nameFilter = qtNameFilter(filter);
    req.directory = lastDirectory().isEmpty() ? currentDirectory() : lastDirectory();

    std::optional<QString> chosen;
    if (handler()) {
        chosen = handler()(req);
    } else {
        std::unique_ptr<QFileDialog> dlg(createFileOpenDialog(req, parent));
        if (dlg->exec() == QDialog::Accepted && !dlg->selectedFiles().isEmpty())
            chosen = dlg->selectedFiles().front();
    }
    // Cancel and an empty path count the same, and the remembered folder stays as it was.
    if (!chosen || chosen->isEmpty()) {
        pathName.clear();
        fileName.clear();
        return 0;
    }
    pathName = *chosen;
    fileName = QFileInfo(*chosen).fileName();
    // A handler's answer moves the starting folder too.
    lastDirectory() = QFileInfo(*chosen).absolutePath();
    return 1;
}

} // namespace rt
