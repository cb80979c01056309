#pragma once
// The topic-source class editor (定义地方课题来源二级分类): the classes of the
// chosen local plan, added, removed, named and stored with codes by
// position; export and import of the class package.

#include "codetables/topicclasses.h"
#include "runtime/ui/responsewindow.h"

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace rt {
class DataWindow;
}

class w_dfjhxx : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_dfjhxx(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
    ~w_dfjhxx() override;

    void onOpen() override;
    void onExit() override;

    // ddlb_1's selection and the buttons.
    void choosePlan(int index);
    void addClass();
    void removeClass();
    void save();
    void exitWindow();

    const vemb::TopicClassEditor &editor() const { return *m_editor; }

    QLabel *st_1;
    QComboBox *ddlb_1;
    QLabel *st_2;
    rt::DataWindow *dw_1;
    QPushButton *cb_add;
    QPushButton *cb_del;
    QPushButton *cb_save;
    QPushButton *cb_exit;
    QPushButton *cb_import;
    QPushButton *cb_export;
    QGroupBox *gb_1;
    QGroupBox *gb_2;

private:
    // Takes what is being typed into the list; false when it was refused.
    bool acceptText();

    std::unique_ptr<vemb::TopicClassEditor> m_editor;
    int m_shownPlan = -1;   // the list entry whose classes are shown
};
