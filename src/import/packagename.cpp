/*
 * Classifies a file name by comparing it first with the two fixed names and then, as GBK bytes,
 * with the coded pattern. A name that fails a check comes back as the default PackageName, with
 * kind Other and no code, so callers need no separate error path.
 */
#include "import/packagename.h"

#include "datawindows/unitcode.h"
#include "formats/codec.h"

namespace vemb {

std::optional<ReportSource> PackageName::source() const {
    switch (kind) {
    case Kind::Fixed:
        return ReportSource::CompletingUnit;
    case Kind::Coded:
        return ReportSource::Institution;
    case Kind::Other:
        break;
    }
    return std::nullopt;
}

PackageName classifyPackageName(const QString &fileName) {
    PackageName out;
    const QString name = fileName.trimmed();
    const QString lower = name.toLower();
    if (lower == u"cgsbqy.zip" || lower == u"cgsbqy.arj") {
        out.kind = PackageName::Kind::Fixed;
        return out;
    }
    const std::optional<QByteArray> bytes = rt::toGbk(name);
    if (!bytes || bytes->size() != 11)
        return out;
    const QByteArray prefix = bytes->left(4).toLower();
    const QByteArray ext = bytes->mid(8, 3).toLower();
    if (prefix != "cgsb" || (ext != "zip" && ext != "arj"))
        return out;
    // Bytes 5 to 7 must be whole characters that make a unit code.
    const std::optional<QString> code = rt::fromGb18030(bytes->mid(4, 3));
    // The last test refuses a code with a blank at either end: "cgsb a1.zip" has the right 11
    // bytes but stays Other.
    if (!code || rt::gbkLength(*code) != 3 || !dw::isUnitCode(*code) || code->trimmed() != *code)
        return out;
    out.kind = PackageName::Kind::Coded;
    out.code = *code;
    return out;
}

} // namespace vemb
