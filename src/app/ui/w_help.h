#pragma once
// The help viewer, and the editor of the help texts.

#include "runtime/ui/responsewindow.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextDocument;

// The printable help layout: heading "Quenmar帮助信息", the page number and
// the text.  The caller owns the document.
QTextDocument *d_helptext(const QString &helptext);

// Shows the text it is opened with, read-only, until "关闭".
class w_help : public rt::ResponseWindow {
    Q_OBJECT
public:
    explicit w_help(QWidget *parent = nullptr, rt::WindowParm parm = std::nullopt);

    // The text held for printing.
    const QString &helptext() const { return m_helptext; }
    void print();

    QPlainTextEdit *mle_1;
    QPushButton *cb_1;
    QPushButton *cb_print;   // created hidden

private:
    QString m_helptext;
};

// "设置帮助信息": adds a window's help row or replaces its title and text.
// Entering a known window name loads its row.
class w_help_input : public QWidget {
    Q_OBJECT
public:
    explicit w_help_input(QWidget *parent = nullptr);
    ~w_help_input() override;

    // "存储"
    void save();
    // Fills title and text from the stored row of the name in sle_1.
    void loadEntry();

    QLabel *st_2;
    QLineEdit *sle_1;
    QLabel *st_3;
    QLineEdit *sle_2;
    QLabel *st_1;
    QPlainTextEdit *mle_help;
    QPushButton *cb_print;
    QPushButton *cb_close;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QString m_enteredName;
};
