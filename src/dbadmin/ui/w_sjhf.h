#pragma once
// The database restore (数据恢复): a backup copy "vemb10.db" of this system
// is put in the place of the database file.  The restore button is usable
// only while the last choice was such a copy, and restores exactly that
// file.

#include "runtime/ui/responsewindow.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class w_sjhf : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_sjhf(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    void onOpen() override;
    void chooseFile();   // "请选择备份数据文件"
    void restore();      // "数据库恢复"

    // The file the restore button restores; empty while none is accepted.
    const QString &acceptedFile() const { return m_accepted; }

    QPushButton *cb_1;
    QLineEdit *sle_1;
    QLabel *st_1;
    QPushButton *cb_3;
    QPushButton *cb_4;
    QPushButton *cb_5;
    QGroupBox *gb_1;

private:
    QString m_accepted;
};
