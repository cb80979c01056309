#include "app/ui/standins.h"

#include "app/ui/w_sjcl.h"
#include "runtime/ui/responsewindow.h"
#include "runtime/ui/windows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

w_standin::w_standin(const QString &className, const QString &title, const QString &text, QWidget *parent,
                     rt::WindowParm parm)
    : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(className);
    setWindowTitle(title);
    st_1 = new QLabel(text, this);
    st_1->setObjectName(QStringLiteral("st_1"));
    st_1->setWordWrap(true);
    st_1->setMinimumWidth(320);
    cb_1 = new QPushButton(QStringLiteral("确定"), this);
    cb_1->setObjectName(QStringLiteral("cb_1"));
    cb_1->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cb_1);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(st_1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(cb_1, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
}

namespace vemb {
namespace {

void registerStandIn(const char *className, const char *title, const QString &text) {
    const QString name = QString::fromLatin1(className);
    if (rt::isWindowRegistered(name))
        return;
    const QString t = QString::fromUtf8(title);
    rt::registerWindow(name, [name, t, text](QWidget *parent, const rt::WindowParm &parm) {
        w_standin w(name, t, text, parent, parm);
        w.exec();
        return w.returnValue();
    });
}

} // namespace

void registerStandInWindows() {
    // Windows of the application's other libraries.
    struct Entry {
        const char *name;
        const char *title;
    };
    // The achievement window lists the stored achievements and opens the
    // certificate window over the current one.
    if (!rt::isWindowRegistered(QStringLiteral("w_sjcl")))
        rt::registerResponseWindow<w_sjcl>(QStringLiteral("w_sjcl"));
    static const Entry others[] = {
        {"w_unit", "单位信息"}, {"w_query", "数据查询"},
        {"w_tjbb", "年度统计"}, {"w_sjzl", "数据整理"},
    };
    for (const Entry &e : others)
        registerStandIn(e.name, e.title,
                        QStringLiteral("“%1”属于应用程序的其他程序库，其完整功能不属于本系统。")
                            .arg(QString::fromUtf8(e.title)));

    // Windows of this system: each stands in only where its library is not
    // linked (the shell's own tests link the shell alone); the program
    // registers every real one before this runs.
    static const Entry pending[] = {
        {"w_glrz", "用户注册"},
        {"w_jgmdr", "导入用户注册信息"},
        {"w_gljgdc", "导出用户注册信息"},
        {"w_sjdr_copy", "数据导入"},
        {"w_sjdc", "数据导出"},
        {"w_rename", "上报文件改名"},
        {"w_syst_import", "更新系统代码表"},
        {"w_dfjhxx", "定义地方课题来源二级分类"},
        {"w_ini", "系统初始化"},
        {"w_pwinput1", "口令验证"},
        {"w_pwinput", "口令验证"},
    };
    for (const Entry &e : pending)
        registerStandIn(e.name, e.title,
                        QStringLiteral("本版本中“%1”窗口尚未提供。").arg(QString::fromUtf8(e.title)));
}

} // namespace vemb
