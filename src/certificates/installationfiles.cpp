/*
 * Hands the shell a writer that passes directory and err to installTemplates and returns its
 * answer.
 */
#include "certificates/installationfiles.h"

#include "app/provision.h"
#include "certificates/document.h"

namespace vemb {

void registerCertificateInstallationFiles() {
    addInstallationFiles(QStringLiteral("证书模板"),
                         [](const QString &dir, QString *err) { return installTemplates(dir, err); });
}

} // namespace vemb
