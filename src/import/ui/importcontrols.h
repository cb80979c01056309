#pragma once
// The controls both import windows make the same way: their hidden working
// lists, the bold red choice buttons, the titled frames and the hidden
// status texts.

#include "datawindows/definitions.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/datawindow.h"
#include "runtime/ui/layoutunits.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QString>

namespace vemb::importui {

// A list the window works with but does not show; without a definition it
// gets one later.
inline rt::DataWindow *dataWindow(QWidget *parent, const char *name, const char *definition) {
    auto *dw = new rt::DataWindow(parent);
    dw->setObjectName(QString::fromLatin1(name));
    if (definition)
        dw->SetDataObject(dw::definitionRef(QString::fromLatin1(definition)));
    dw->hide();
    return dw;
}

inline QRadioButton *radio(QWidget *parent, const char *name, const QString &text, int x, int y, int w, int h) {
    auto *rb = new QRadioButton(text, parent);
    rb->setObjectName(QString::fromLatin1(name));
    rb->setGeometry(rt::unitsRect(x, y, w, h));
    rb->setStyleSheet(QStringLiteral("QRadioButton { color: red; font-weight: bold; }"));
    return rb;
}

inline QGroupBox *group(QWidget *parent, const char *name, const QString &title, int x, int y, int w, int h) {
    QGroupBox *g = rt::ui::frame(parent, QString::fromLatin1(name), x, y, w, h);
    g->setTitle(title);
    return g;
}

inline QLabel *hiddenText(QWidget *parent, const char *name, const QString &text, int x, int y, int w, int h,
                          const char *colour = nullptr) {
    QLabel *l = rt::ui::label(parent, QString::fromLatin1(name), text, x, y, w, h, {.colour = colour});
    l->hide();
    return l;
}

} // namespace vemb::importui
