/*
 * Ties the print window's class to the name it is opened by, and hands finished documents to the
 * desktop as local file URLs.
 */
#include "certificates/ui/certificatewindows.h"

#include "certificates/document.h"
#include "certificates/ui/w_cgzs_print.h"
#include "runtime/ui/responsewindow.h"

#include <QDesktopServices>
#include <QUrl>

namespace vemb {

void registerCertificateWindows() { rt::registerResponseWindow<w_cgzs_print>(QStringLiteral("w_cgzs_print")); }

void openDocumentsOnDesktop() {
    setDocumentOpener([](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
}

} // namespace vemb
