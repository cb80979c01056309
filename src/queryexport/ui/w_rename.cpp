/*
 * Changes the unit code in a report package's name in two steps that share m_choice. choosePackage
 * lets the user pick a file, has it examined and keeps the result; recode checks the typed code
 * against that result, asks for confirmation and has the new package written. The button cb_1
 * links the two: it is enabled only after a successful choice, and recode switches it off again.
 */
#include "queryexport/ui/w_rename.h"

#include "runtime/messagebox.h"
#include "runtime/pointer.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/filedialog.h"
#include "runtime/ui/layoutunits.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kTitle = QStringLiteral("系统提示信息");
}

w_rename::w_rename(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_rename"));
    setWindowTitle(QStringLiteral("上报文件改名"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(rt::unitsSize(2000, 900));
    rt::ui::background(this, rt::ui::kPaper);

    cb_6 = rt::ui::button(this, QStringLiteral("cb_6"), QStringLiteral("请选择要改名的文件"), 80, 80, 620, 110);
    sle_1 = rt::ui::pathText(this, QStringLiteral("sle_1"), 740, 86, 1180, 96);
    st_1 = rt::ui::label(this, QStringLiteral("st_1"), QStringLiteral("请输入改后的代码:"), 80, 290, 620, 80);
    sle_2 = rt::ui::edit(this, QStringLiteral("sle_2"), 740, 276, 300, 96);
    st_2 = rt::ui::label(this, QStringLiteral("st_2"),
                         QStringLiteral("改名只改变上报文件和其中各文件的名字，文件中各条记录的单位代码保持原样。"), 80,
                         440, 1840, 160);
    st_2->setWordWrap(true);
    cb_2 = rt::ui::button(this, QStringLiteral("cb_2"), QStringLiteral("退出"), 1100, 680, 360, 110);
    cb_1 = rt::ui::button(this, QStringLiteral("cb_1"), QStringLiteral("改名"), 1520, 680, 360, 110);
    st_currpath = rt::ui::label(this, QStringLiteral("st_currpath"), QString(), 80, 680, 600, 80);
    st_currpath->hide();

    setTabOrder(cb_6, sle_2);
    setTabOrder(sle_2, cb_2);
    setTabOrder(cb_2, cb_1);
    connect(cb_6, &QPushButton::clicked, this, &w_rename::choosePackage);
    connect(cb_1, &QPushButton::clicked, this, &w_rename::recode);
    connect(cb_2, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
    cb_1->setEnabled(false);
}

w_rename::~w_rename() = default;

void w_rename::onOpen() { cb_1->setEnabled(false); }

void w_rename::choosePackage() {
    QString path, file;
    if (rt::GetFileOpenName(QStringLiteral("请选择要改名的文件:"), path, file, QStringLiteral("ARJ"),
                            QStringLiteral("files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ"), this) != 1)
        return;   // a cancelled dialog changes nothing
    // A new choice drops the one before.
    m_choice.reset();
    // Off while the new file is examined, and it stays off when the file is refused.
    cb_1->setEnabled(false);
    ls_path = path;
    ls_file = file.trimmed();
    sle_1->setText(QDir::toNativeSeparators(path.trimmed()));
    QString message;
    std::optional<vemb::RecodeChoice> c;
    {
        // The block ends the hourglass before a message box can open.
        rt::HourglassGuard hourglass;
        c = vemb::chooseRecodePackage(path, &message);
    }
    if (!c) {
        rt::MessageBox(kTitle, message);
        sle_1->clear();
        st_currpath->clear();
        return;
    }
    // Read before the move below, after which c no longer holds the directory reliably.
    st_currpath->setText(c->dir);
    m_choice = std::move(c);
    cb_1->setEnabled(true);
}

void w_rename::recode() {
    // Switched off first, so each way out of this method leaves the button off; the next
    // successful choosePackage enables it again.
    cb_1->setEnabled(false);
    if (!m_choice)
        return;
    // An empty result means that the code is acceptable. The text is checked as typed; from here
    // on its trimmed form is used.
    const QString problem = vemb::checkRecodeCode(sle_2->text(), *m_choice);
    if (!problem.isEmpty()) {
        rt::MessageBox(kTitle, problem);
        return;
    }
    const QString code = sle_2->text().trimmed();
    // Only the answer 1 goes on. For the code 123 the question names cgsb123.zip.
    if (rt::MessageBox(kTitle, QStringLiteral("将要上报文件改为cgsb") + code + QStringLiteral(".zip吗?"), rt::Icon::Question,
                       rt::Buttons::YesNo, 2) != 1)
        return;
    QString target, why;
    bool ok;
    {
        rt::HourglassGuard hourglass;
        ok = vemb::recodePackage(*m_choice, code, &target, &why);
    }
    if (!ok) {
        rt::MessageBox(kTitle, QStringLiteral("上报文件没有改名：") + why, rt::Icon::Exclamation);
        return;
    }
    QString text = QStringLiteral("上报文件名修改成功!");
    // Members that the chosen package lacked are no failure, but they are listed, because the new
    // package lacks them too.
    if (!m_choice->absent.isEmpty())
        text += QStringLiteral("\n原上报文件中没有%1，新文件中也没有。").arg(m_choice->absent.join(QStringLiteral("、")));
    // Dropped only after its list of absent names has been read; another run needs a new choice.
    m_choice.reset();
    rt::MessageBox(kTitle, text);
}
