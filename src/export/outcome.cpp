#include "export/outcome.h"

namespace vemb {

bool isPathRefusal(ExportRefusal r) {
    return r == ExportRefusal::NoDirectory || r == ExportRefusal::UnusableDirectory ||
           r == ExportRefusal::FolderNameTooLong;
}

rt::MessageBoxCall classifiedQuestion() {
    rt::MessageBoxCall q;
    q.title = QStringLiteral("系统提示信息");
    q.text = QStringLiteral("有涉密成果将被导出,是否继续？");
    q.icon = rt::Icon::Question;
    q.buttons = rt::Buttons::OKCancel;
    q.defaultButton = 2;
    return q;
}

} // namespace vemb
