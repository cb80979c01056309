/*
 * Lists key rows in a grid, fills their keys there, offers the result as a text file and stores it
 * on a separate click. The steps share the rows held by dw_1: onOpen reads them through sqlca,
 * fill changes them and update writes the changed ones back. A user can therefore look at the
 * filled keys before storing them.
 */
#include "legacy/ui/w_vembgmjj.h"

#include "app/failuretext.h"

#include "legacy/keyfill.h"
#include "app/appcontext.h"
#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/layoutunits.h"
#include "runtime/writelock.h"

#include <QFileDialog>
#include <QPushButton>

namespace {
const QString kTitle = QStringLiteral("系统提示信息");
}

w_vembgmjj::w_vembgmjj(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_vembgmjj"));
    setWindowTitle(QStringLiteral("Untitled"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(rt::unitsSize(3000, 1800));
    rt::ui::background(this, rt::ui::kPaper);
    dw_1 = new rt::DataWindow(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    dw_1->SetDataObject(vemb::keyFillList());
    dw_1->setGeometry(rt::unitsRect(40, 40, 2900, 1500));
    cb_1 = rt::ui::button(this, QStringLiteral("cb_1"), QStringLiteral("none"), 900, 1600, 450, 110);
    cb_2 = rt::ui::button(this, QStringLiteral("cb_2"), QStringLiteral("update"), 1600, 1600, 450, 110);
    connect(cb_1, &QPushButton::clicked, this, &w_vembgmjj::fill);
    connect(cb_2, &QPushButton::clicked, this, &w_vembgmjj::update);
    // The default can be replaced from outside. The file name is joined to gs_apppath without a
    // separator, so that path has to end in one. A cancelled dialog gives nullopt.
    chooseOutputFile = [this]() -> std::optional<QString> {
        QFileDialog dlg(this, QStringLiteral("保存键值文件"), gs_apppath + QStringLiteral("vembgmjj.txt"),
                        QStringLiteral("文本文件 (*.txt *.TXT)"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        rt::localiseFileDialog(&dlg);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return std::nullopt;
        return dlg.selectedFiles().first();
    };
}

void w_vembgmjj::onOpen() {
    dw_1->SetTransObject(sqlca);
    // Only a negative result is a failure; zero rows is an empty list and brings no message.
    if (dw_1->Retrieve() < 0)
        rt::MessageBox(kTitle, QStringLiteral("读取数据失败：") + dw_1->lastError(), rt::Icon::StopSign);
}

void w_vembgmjj::fill() {
    vemb::KeyFillResult r;
    {
        // The inner block ends the hourglass before a message box or the save dialog opens.
        rt::HourglassGuard hourglass;
        r = vemb::fillKeys(*dw_1);
    }
    if (!r.ok) {
        rt::MessageBox(kTitle, r.error, rt::Icon::Exclamation);
        return;
    }
    // The keys are already filled in the list here. Without a file they stay there, and cb_2 can
    // still store them.
    const std::optional<QString> file = chooseOutputFile ? chooseOutputFile() : std::nullopt;
    if (!file) {
        rt::MessageBox(kTitle, QStringLiteral("已填写%1条键值，未保存文本文件。").arg(r.changed));
        return;
    }
    if (dw_1->SaveAs(*file, rt::SaveAsType::Text) != 1) {
        rt::MessageBox(kTitle, QStringLiteral("文件%1保存失败：%2").arg(*file, dw_1->lastError()),
                       rt::Icon::StopSign);
        return;
    }
    // The path goes in last, because a "%2" inside a file name would otherwise be taken for a
    // place marker by the next arg. With 3 keys filled in a list of 50 rows, the message gives 3
    // and 50.
    rt::MessageBox(kTitle, QStringLiteral("已填写%1条键值，%2行已保存到%3。").arg(r.changed).arg(dw_1->RowCount()).arg(*file));
}

void w_vembgmjj::update() {
    if (!dw_1->transObject())
        return;
    // Counted before the store, while the rows still carry their modified marks.
    const long n = dw_1->ModifiedCount();
    if (!rt::UpdateStoresLocked({QStringLiteral("vemb_gmjj")}, {dw_1})) {
        // The grid's own error comes first; when it is empty, the failure is described by the
        // transaction's text.
        rt::MessageBox(kTitle, QStringLiteral("键值存储失败，数据库未作改变。\n") +
                           vemb::failureText(QStringLiteral("存储键值"), dw_1->lastError().isEmpty() ? sqlca.SQLErrText
                                                                                             : dw_1->lastError()),
                       rt::Icon::StopSign);
        return;
    }
    rt::MessageBox(kTitle, QStringLiteral("键值存储成功：%1行已写入数据库。").arg(n));
}
