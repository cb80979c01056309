#pragma once
// The administrator password gates in front of the restore (w_pwinput →
// w_sjhf) and the backup (w_pwinput1 → w_sjbf).  One try per opening: a
// wrong password gives the warning and closes the gate; the right one
// closes the gate and then opens the guarded window.  The gates can only be
// left through their buttons.

#include "runtime/ui/responsewindow.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class AdminGate : public rt::ResponseWindow {
    Q_OBJECT
public:
    // "进入"
    void enter();
    // Esc does not leave a gate.
    void onExit() override {}
    void onOpen() override;

    const QString &guardedWindow() const { return m_guarded; }

    QLabel *st_1;
    QLineEdit *sle_1;
    QPushButton *cb_1;
    QPushButton *cb_2;
    QGroupBox *gb_1;

protected:
    AdminGate(const QString &name, const QString &guarded, QWidget *parent, rt::WindowParm parm);

private:
    QString m_guarded;
};

// The restore gate: no title bar.
class w_pwinput : public AdminGate {
    Q_OBJECT
public:
    explicit w_pwinput(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
};

// The backup gate: titled "口令验证", without a close box.
class w_pwinput1 : public AdminGate {
    Q_OBJECT
public:
    explicit w_pwinput1(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
};
