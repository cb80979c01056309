/*
 * Shows help texts, prints them and lets them be edited. The viewer w_help takes its text as the
 * window parameter, keeps a copy and lays that out through d_helptext when print() runs. The
 * editor w_help_input works on stored entries: leaving the name field loads an entry, and the save
 * button writes the three fields back. Its m_enteredName remembers the last name handled, so that
 * the same name is not loaded again over edited text.
 */
#include "app/ui/w_help.h"

#include "app/help.h"
#include "runtime/messagebox.h"
#include "runtime/transaction.h"
#include "runtime/ui/childsignals.h"
#include "runtime/ui/layoutunits.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <memory>

// Builds the document through one cursor: a centred heading block, then the help text in a block
// of its own. Both pieces carry an explicit character format, so the default font set at the end
// does not change them.
QTextDocument *d_helptext(const QString &helptext) {
    auto *doc = new QTextDocument;
    QTextCursor c(doc);
    QTextBlockFormat center;
    center.setAlignment(Qt::AlignHCenter);
    center.setBottomMargin(12);
    QTextCharFormat heading;
    heading.setFont(QFont(QStringLiteral("宋体"), 18, QFont::Bold));
    c.setBlockFormat(center);
    c.insertText(QStringLiteral("Quenmar帮助信息"), heading);
    // The fresh format ends the centring; a plain insertBlock() would carry the heading's
    // alignment and margin over to the help text.
    c.insertBlock(QTextBlockFormat());
    QTextCharFormat text;
    text.setFont(QFont(QStringLiteral("宋体"), 12));
    c.insertText(helptext, text);
    // The page numbers that printing adds use the document's font.
    doc->setDefaultFont(QFont(QStringLiteral("Arial"), 9));
    return doc;
}

w_help::w_help(QWidget *parent, rt::WindowParm parm) : rt::ResponseWindow(parent, std::move(parm)) {
    setObjectName(QStringLiteral("w_help"));
    setWindowTitle(QStringLiteral("帮助信息"));
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    resize(rt::unitsSize(3072, 1576));
    move(rt::unitsToPxX(18), rt::unitsToPxY(216));

    mle_1 = new QPlainTextEdit(this);
    mle_1->setObjectName(QStringLiteral("mle_1"));
    mle_1->setReadOnly(true);
    mle_1->setFont(QFont(QStringLiteral("宋体"), 12));
    mle_1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cb_1 = new QPushButton(QStringLiteral("关闭"), this);
    cb_1->setObjectName(QStringLiteral("cb_1"));
    // Keeps the button from taking the Enter key, as push buttons in a dialog otherwise do.
    cb_1->setAutoDefault(false);
    cb_print = new QPushButton(QStringLiteral("打印"), this);
    cb_print->setObjectName(QStringLiteral("cb_print"));
    cb_print->setAutoDefault(false);
    // A hidden widget takes no room in the layout, so the close button stands alone in the middle
    // between the two stretches.
    cb_print->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cb_print);
    buttons->addWidget(cb_1);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mle_1);
    layout->addLayout(buttons);

    // The text the caller passed; the print layout holds the same text.
    mle_1->setPlainText(this->parm().value_or(QString()));
    // Read back from the control, so the copy has the control's line ends: a CR LF pair in the
    // parameter comes back as a single newline.
    m_helptext = mle_1->toPlainText();

    connect(cb_1, &QPushButton::clicked, this, &rt::ResponseWindow::closeWindow);
    connect(cb_print, &QPushButton::clicked, this, &w_help::print);
}

// The dialog writes the user's choices into the printer, so it must be accepted before printing
// starts. Cancelling returns before a document is built. The unique_ptr frees the document, which
// d_helptext hands over to its caller.
void w_help::print() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::unique_ptr<QTextDocument> doc(d_helptext(m_helptext));
    doc->print(&printer);
}

namespace {
QLabel *redLabel(const QString &name, const QString &text, int x, int y, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->move(rt::unitsToPxX(x), rt::unitsToPxY(y));
    l->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    // Disabled on the form: it takes no clicks, its text stays as it is.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Sizes the label to its text. It stands in no layout, so nothing else would do so, and a
    // longer text would be cut off.
    l->adjustSize();
    return l;
}
QLineEdit *blueField(const QString &name, const QRect &r, QWidget *parent) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(r);
    e->setStyleSheet(QStringLiteral("color: blue;"));
    return e;
}
} // namespace

w_help_input::w_help_input(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("w_help_input"));
    setWindowTitle(QStringLiteral("设置帮助信息"));
    // The window is still hidden here, so Qt holds the resize event back until the first show.
    // That matters because resizeEvent uses controls that are created further down.
    resize(rt::unitsSize(3067, 1604));
    move(rt::unitsToPxX(293), rt::unitsToPxY(488));

    st_2 = redLabel(QStringLiteral("st_2"), QStringLiteral("窗口名:"), 59, 36, this);
    sle_1 = blueField(QStringLiteral("sle_1"), rt::unitsRect(297, 28, 901, 80), this);
    st_3 = redLabel(QStringLiteral("st_3"), QStringLiteral("标题:"), 64, 156, this);
    sle_2 = blueField(QStringLiteral("sle_2"), rt::unitsRect(293, 156, 1522, 80), this);
    st_1 = redLabel(QStringLiteral("st_1"), QStringLiteral("帮助信息:"), 64, 280, this);
    mle_help = new QPlainTextEdit(this);
    mle_help->setObjectName(QStringLiteral("mle_help"));
    // A starting place; resizeEvent sets this and the two button rectangles anew from the real
    // window size.
    mle_help->setGeometry(rt::unitsRect(73, 364, 2853, 908));
    mle_help->setFont(QFont(QStringLiteral("宋体"), 12));
    mle_help->setStyleSheet(QStringLiteral("background-color: white;"));
    mle_help->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cb_print = new QPushButton(QStringLiteral("存储"), this);
    cb_print->setObjectName(QStringLiteral("cb_print"));
    cb_print->setGeometry(rt::unitsRect(983, 1316, 293, 100));
    cb_close = new QPushButton(QStringLiteral("退出"), this);
    cb_close->setObjectName(QStringLiteral("cb_close"));
    cb_close->setGeometry(rt::unitsRect(1371, 1316, 293, 100));

    setTabOrder(sle_1, sle_2);
    setTabOrder(sle_2, mle_help);
    setTabOrder(mle_help, cb_print);
    setTabOrder(cb_print, cb_close);

    // The signal comes on Enter and again when the field loses the focus, so loadEntry has to cope
    // with repeated calls for one name.
    connect(sle_1, &QLineEdit::editingFinished, this, &w_help_input::loadEntry);
    connect(cb_print, &QPushButton::clicked, this, &w_help_input::save);
    connect(cb_close, &QPushButton::clicked, this, &QWidget::close);
}

// Has to happen here, while the members still exist. The base destructor deletes the child
// controls later, and a signal from one of them, such as editingFinished, must not reach loadEntry
// by then.
w_help_input::~w_help_input() { rt::releaseChildSignals(this); }

void w_help_input::loadEntry() {
    // Only a newly entered name loads; leaving the field again keeps what
    // was typed below it.
    const QString name = sle_1->text().trimmed();
    if (name == m_enteredName)
        return;
    // Noted before the lookup, so a name without an entry is not looked up again either. In that
    // case title and text keep what they hold, ready to be saved under the new name.
    m_enteredName = name;
    if (auto entry = vemb::loadHelpEntry(name)) {
        sle_2->setText(entry->title);
        mle_help->setPlainText(entry->help);
    }
}

void w_help_input::save() {
    auto out = vemb::saveHelpEntry(sle_1->text(), sle_2->text(), mle_help->toPlainText());
    // Inserted and Updated both count as saved. Failed gets the stop sign, and any other result
    // the exclamation mark.
    const bool ok = out.result == vemb::HelpSaveResult::Inserted || out.result == vemb::HelpSaveResult::Updated;
    rt::MessageBox(QString(), out.message,
                   ok ? rt::Icon::Information
                      : out.result == vemb::HelpSaveResult::Failed ? rt::Icon::StopSign : rt::Icon::Exclamation);
    if (ok) {
        // The name now counts as entered, so leaving the field after a save does not load the
        // entry again. The field shows the trimmed form: " w_main " becomes "w_main".
        m_enteredName = sle_1->text().trimmed();
        sle_1->setText(m_enteredName);
    }
}

void w_help_input::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    // The geometry is worked out in layout units, so the pixel size is converted on the way in and
    // each rectangle on the way back.
    const auto g = vemb::helpInputGeometry(rt::pxToUnitsX(width()), rt::pxToUnitsY(height()));
    auto px = [](const QRect &r) { return rt::unitsRect(r.x(), r.y(), r.width(), r.height()); };
    mle_help->setGeometry(px(g.mle_help));
    cb_print->setGeometry(px(g.cb_print));
    cb_close->setGeometry(px(g.cb_close));
}
