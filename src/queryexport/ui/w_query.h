#pragma once
// The data-query window of the application's other library, as far as this
// system uses it: the achievements of the local database in a list whose
// ticks the window keeps itself, a condition that narrows what the list
// shows (a column containing a text), and the button that opens the
// query-result export w_query_sjdc over it.  The export reads the ticked
// rows that the condition shows, in the list's order; the window's full
// function (building queries) is not part of this system.  It lives beside
// the query-result export, the one part of this system that reads it, and
// registerQueryExportWindows registers it.

#include "queryexport/queryselection.h"
#include "runtime/ui/responsewindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class w_query : public rt::ResponseWindow, public vemb::QuerySelection {
    Q_OBJECT
public:
    explicit w_query(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);
    ~w_query() override;

    void onOpen() override;
    // Reads the list again from the database; ticks are cleared.
    bool retrieve();
    // Shows only the rows whose column contains the text ("" shows all).
    void applyCondition(const QString &column, const QString &text);
    void setTicked(int row, bool ticked);
    bool isTicked(int row) const;
    int rowCount() const;
    // The row of the list that holds this key; -1 when none.
    int rowOf(const QString &item4, const QString &dqdm) const;

    bool anyShownRowTicked() const override;
    std::vector<vemb::AchievementKey> chosenKeys() const override;

    QLabel *st_1;
    QTableWidget *dw_1;
    QComboBox *ddlb_1;
    QLineEdit *sle_1;
    QPushButton *cb_filter;
    QPlainTextEdit *mle_1;
    QPushButton *cb_all;
    QPushButton *cb_export;
    QPushButton *cb_close;

private:
    vemb::QuerySelection *m_previous;
};
