/*
 * Defines the application-wide values and two path helpers, one of which builds on the application
 * directory.
 */
#include "runtime/appcontext.h"

#include "runtime/fileops.h"

QString gs_apppath;
std::optional<QString> gs_usertype;
QString v_help;
QString v_title;

namespace rt {

QString appFile(const QString &name) { return joinPath(gs_apppath, name); }

QString withTrailingSlash(const QString &dir) {
    QString d = dir.trimmed();
    if (!d.endsWith(u'/'))
        d += u'/';
    return d;
}

} // namespace rt
