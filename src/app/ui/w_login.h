#pragma once
// The login: the kind of unit the installation works as, and the management
// password for a management agency.

#include "app/login.h"

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QRadioButton;
namespace rt {
class Picture;
class PictureButton;
} // namespace rt

class w_login : public QWidget {
    Q_OBJECT
public:
    explicit w_login(QWidget *parent = nullptr);
    ~w_login() override;

    // The open step; runs once after the window is first shown.
    void openStep();
    // The confirm action (p_3, Enter in the password field).
    void confirm();
    const vemb::LoginLogic &logic() const { return *m_logic; }

    rt::Picture *p_1;
    QRadioButton *rb_wcdw;
    rt::Picture *phl_2;
    QRadioButton *rb_gljg;
    rt::Picture *phl_1;
    rt::Picture *p_2;
    QLineEdit *sle_userpwd;
    rt::PictureButton *p_3;
    rt::PictureButton *p_4;
    rt::PictureButton *p_5;
    // Shown after a refusal while no management password is set: where the
    // first one is set.
    QLabel *st_hint;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void applyLogic();
    void changePassword();
    void openMain(const std::optional<QString> &parm);

    std::unique_ptr<vemb::LoginLogic> m_logic;
    bool m_opened = false;
};
