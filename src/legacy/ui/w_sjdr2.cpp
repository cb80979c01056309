/*
 * Builds a small response window with a red prompt, two radio buttons and an empty white label,
 * all in the constructor. No click is connected here, so picking a button changes nothing but the
 * buttons themselves.
 */
#include "legacy/ui/w_sjdr2.h"

#include "runtime/ui/controls.h"
#include "runtime/ui/layoutunits.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

w_sjdr2::w_sjdr2(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_sjdr2"));
    setWindowTitle(QStringLiteral("Untitled"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(rt::unitsSize(1900, 700));
    rt::ui::background(this, rt::ui::kPaper);
    st_1 = rt::ui::label(this, QStringLiteral("st_1"), QStringLiteral("请选择上报成果的单位属性:"), 60, 60, 1200, 90,
                         {.colour = "red"});
    rb_1 = new QRadioButton(QStringLiteral("成果完成单位"), this);
    rb_1->setObjectName(QStringLiteral("rb_1"));
    rb_1->setGeometry(rt::unitsRect(120, 220, 700, 90));
    rb_2 = new QRadioButton(QStringLiteral("成果管理机构"), this);
    rb_2->setObjectName(QStringLiteral("rb_2"));
    rb_2->setGeometry(rt::unitsRect(120, 360, 700, 90));
    // The group makes the two buttons exclude each other; it draws nothing and goes with the
    // window, its parent. Neither button is checked at the start, so "no choice yet" is a possible
    // state.
    auto *group = new QButtonGroup(this);
    group->addButton(rb_1);
    group->addButton(rb_2);
    st_jgdm = rt::ui::label(this, QStringLiteral("st_jgdm"), QString(), 900, 280, 600, 100, {.points = 12});
    st_jgdm->setAutoFillBackground(true);
    st_jgdm->setStyleSheet(QStringLiteral("QLabel { background: white; }"));
    // rb_2's clicked reads its state and does nothing with it.
}
