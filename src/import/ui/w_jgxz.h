#pragma once
// The target institution chooser (w_jgxz): a management agency picks the
// unit that receives the achievements of a report package, its own unit
// (the first row) or one of its subordinate units.  Confirming gives the
// unit; cancelling, Esc and the close box give none.

#include "import/importengine.h"
#include "runtime/ui/responsewindow.h"

#include <optional>

class QLabel;
class QPushButton;

namespace rt {
class DataWindow;
}

class w_jgxz : public rt::ResponseWindow {
    Q_OBJECT
public:
    // The package's source and importjgdm of the import window decide the
    // preselected row.
    w_jgxz(const std::optional<vemb::ReportSource> &source, const QString &importjgdm, QWidget *parent = nullptr,
           rt::WindowParm parm = std::nullopt);
    ~w_jgxz() override;

    // Runs the chooser modally.
    static std::optional<vemb::ImportTarget> choose(const std::optional<vemb::ReportSource> &source, const QString &importjgdm,
                                                    QWidget *parent = nullptr);

    void onOpen() override;
    void onExit() override;
    void confirm();   // cb_1
    void cancel();    // cb_2

    const std::optional<vemb::ImportTarget> &chosen() const { return m_chosen; }

    QPushButton *cb_2;
    QPushButton *cb_1;
    QLabel *st_1;
    rt::DataWindow *dw_1;

private:
    void highlight();

    std::optional<vemb::ReportSource> m_source;
    QString m_importjgdm;
    std::optional<vemb::ImportTarget> m_chosen;
};
