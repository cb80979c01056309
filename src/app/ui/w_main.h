#pragma once
// The main frame.

#include "runtime/ui/windows.h"

#include <QMainWindow>

class w_main : public QMainWindow {
    Q_OBJECT
public:
    explicit w_main(rt::WindowParm parm = std::nullopt, QWidget *parent = nullptr);

    const rt::WindowParm &parm() const { return m_parm; }

private:
    rt::WindowParm m_parm;
};
