#include "app/appcontext.h"

#include "runtime/fileops.h"

QString gs_apppath;
std::optional<QString> gs_usertype;
QString v_help;
QString v_title;

namespace vemb {

QString appFile(const QString &name) { return rt::joinPath(gs_apppath, name); }

} // namespace vemb
