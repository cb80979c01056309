/*
 * Supplies the texts and the path test that the export runs share, so that runs and windows agree
 * on them.
 */
#include "export/outcome.h"

namespace vemb {

bool isPathRefusal(ExportRefusal r) {
    return r == ExportRefusal::NoDirectory || r == ExportRefusal::UnusableDirectory ||
           r == ExportRefusal::FolderNameTooLong;
}

QString runFailureMessage(const QString &why, const QString &fileWord, bool recordsBatches) {
    return QStringLiteral("数据导出失败：%1\n%2原有的%3未作改动。")
        .arg(why, recordsBatches ? QStringLiteral("没有记录导出批次，") : QString(), fileWord);
}

rt::MessageBoxCall classifiedQuestion() {
    rt::MessageBoxCall q;
    q.title = kRunTitle;
    q.text = QStringLiteral("有涉密成果将被导出,是否继续？");
    q.icon = rt::Icon::Question;
    q.buttons = rt::Buttons::OKCancel;
    // The second button is Cancel, so pressing Enter straight away does not let classified records
    // out.
    q.defaultButton = 2;
    return q;
}

} // namespace vemb
