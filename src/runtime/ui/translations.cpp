#include "runtime/ui/translations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace rt {
namespace {

// Texts of Qt's dialogs that Debian's catalogue leaves in English (Qt 6
// moved them to a context the catalogue does not have yet): the file
// dialog's kinds of entries.
class Supplement : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override {
        static const QHash<QByteArray, QString> texts = {
            {"QAbstractFileIconProvider/Drive", QStringLiteral("驱动器")},
            {"QAbstractFileIconProvider/Folder", QStringLiteral("文件夹")},
            {"QAbstractFileIconProvider/File Folder", QStringLiteral("文件夹")},
            {"QAbstractFileIconProvider/Shortcut", QStringLiteral("快捷方式")},
            {"QAbstractFileIconProvider/Unknown", QStringLiteral("未知")},
        };
        if (!context || !source)
            return {};
        return texts.value(QByteArray(context) + '/' + source);
    }
};

} // namespace

bool installQtTranslations() {
    // Dates, numbers and names in Qt's own dialogs follow the default
    // locale: Chinese, as the rest of the system, whatever LANG says.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(new Supplement(QCoreApplication::instance()));
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

} // namespace rt
