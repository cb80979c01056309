#pragma once
// The package re-coding window (上报文件改名): a report package chosen,
// checked and unpacked, then packed again as cgsb<new>.zip beside it for
// the new three-character unit code.  The rows inside keep their codes.

#include "queryexport/recode.h"
#include "runtime/ui/responsewindow.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class w_rename : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_rename(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
    ~w_rename() override;

    void onOpen() override;
    // "请选择要改名的文件" (cb_6) and "改名" (cb_1).
    void choosePackage();
    void recode();

    QPushButton *cb_6;
    QLineEdit *sle_1;
    QLabel *st_1;
    QLineEdit *sle_2;
    QPushButton *cb_2;
    QPushButton *cb_1;
    QLabel *st_currpath;
    QLabel *st_2;

    QString ls_path;
    QString ls_file;

private:
    std::optional<vemb::RecodeChoice> m_choice;
};
