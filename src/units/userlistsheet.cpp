#include "units/userlistsheet.h"

#include "app/appcontext.h"
#include "formats/xlswriter.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"

#include <QSqlRecord>

namespace vemb {

bool writeUserlistSheet(const QString &path, rt::Transaction &tr, QString *err) {
    // The export layout: the five columns the heading names, in its order.
    static const char *const columns[] = {"unit_code", "unit_name", "unit_addr", "unit_email", "unit_tel"};
    rt::XlsWriter sheet(QStringLiteral("userlist"));
    const QString headings[] = {QStringLiteral("单位代码"), QStringLiteral("单位名称"), QStringLiteral("单位地址"),
                                QStringLiteral("Email"), QStringLiteral("单位电话")};
    for (int c = 0; c < 5; ++c)
        sheet.setText(0, c, headings[c]);

    int row = 1;
    bool full = false;
    const bool ok = tr.select(
        QStringLiteral("select unit_code, unit_name, unit_addr, unit_email, unit_tel from userlist order by unit_code"),
        {}, [&](const QSqlRecord &rec) {
            if (row >= rt::XlsWriter::kMaxRows) {
                full = true;
                return false;
            }
            for (int c = 0; c < 5; ++c)
                if (!sheet.setText(row, c, rec.value(QString::fromLatin1(columns[c])).toString()))
                    return false;
            ++row;
            return true;
        });
    if (!ok) {
        if (err)
            *err = QStringLiteral("不能读取下属单位：%1").arg(tr.SQLErrText);
        return false;
    }
    if (full || !sheet.error().isEmpty()) {
        if (err)
            *err = full ? QStringLiteral("下属单位超过 %1 个，工作表放不下").arg(rt::XlsWriter::kMaxRows - 1)
                        : sheet.error();
        return false;
    }
    if (!sheet.save(path)) {
        if (err)
            *err = sheet.error();
        return false;
    }
    return true;
}

bool exportUserlistSheet(rt::Transaction &tr) {
    QString why;
    bool ok;
    {
        rt::HourglassGuard hourglass;
        ok = writeUserlistSheet(vemb::appFile(QString::fromLatin1(kUserlistSheet)), tr, &why);
    }
    if (!ok) {
        rt::MessageBox(QStringLiteral("系统提示信息"), QStringLiteral("文件userlist.xls未能存储：") + why,
                       rt::Icon::Exclamation);
        return false;
    }
    rt::MessageBox(QStringLiteral("系统提示信息"),
                   QStringLiteral("存储完毕！文件名为userlist.xls,存储在:") + gs_apppath + QStringLiteral("目录下"));
    return true;
}

} // namespace vemb
