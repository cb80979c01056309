// The signals of a window's controls while the window is being destroyed:
// once its destructor has started, none reaches the window's own code.

#include "runtime/ui/childsignals.h"
#include "runtime/ui/responsewindow.h"
#include "support/printers.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What reached the window's code, and what of it came once the window was
// being destroyed.  The slots record through this pointer, never through
// the window, so that a late call is seen without touching a dead object.
struct Log {
    bool destroying = false;
    QStringList late;
};

// The controls whose signals the windows of the system listen to, in the
// state that makes them emit while they go away: the focus in the edit,
// rows selected, a tab and a tree item current.
template <typename Base>
class Controls : public Base {
public:
    Controls(Log &log, bool release) : m_log(log), m_release(release) {
        this->resize(400, 300);
        edit = new QLineEdit(this);
        list = new QListWidget(this);
        list->addItems({QStringLiteral("a"), QStringLiteral("b")});
        list->setCurrentRow(1);
        tabs = new QTabWidget(this);
        tabs->addTab(new QWidget, QStringLiteral("1"));
        tabs->addTab(new QWidget, QStringLiteral("2"));
        tabs->setCurrentIndex(1);
        tree = new QTreeWidget(this);
        auto *top = new QTreeWidgetItem(tree, {QStringLiteral("t")});
        new QTreeWidgetItem(top, {QStringLiteral("c")});
        tree->setCurrentItem(top);
        combo = new QComboBox(this);
        combo->addItems({QStringLiteral("x"), QStringLiteral("y")});
        combo->setCurrentIndex(1);

        listen(edit, &QLineEdit::editingFinished, "editingFinished");
        listen(edit, &QLineEdit::textChanged, "textChanged");
        listen(list, &QListWidget::itemSelectionChanged, "itemSelectionChanged");
        listen(list, &QListWidget::currentRowChanged, "currentRowChanged");
        listen(tabs, &QTabWidget::currentChanged, "currentChanged");
        listen(tree, &QTreeWidget::currentItemChanged, "currentItemChanged");
        listen(combo, &QComboBox::currentIndexChanged, "currentIndexChanged");
    }
    ~Controls() override {
        if (m_release)
            rt::releaseChildSignals(this);
        m_log.destroying = true;
    }

    QLineEdit *edit;
    QListWidget *list;
    QTabWidget *tabs;
    QTreeWidget *tree;
    QComboBox *combo;

private:
    template <typename Sender, typename Signal>
    void listen(Sender *sender, Signal signal, const char *name) {
        QObject::connect(sender, signal, this, [log = &m_log, name] {
            if (log->destroying)
                log->late.append(QString::fromLatin1(name));
        });
    }

    Log &m_log;
    bool m_release;
};

class ResponseControls : public Controls<rt::ResponseWindow> {
public:
    using Controls::Controls;
};
class WidgetControls : public Controls<QWidget> {
public:
    using Controls::Controls;
};

// Shows the window with the cursor in its edit and something typed there,
// then destroys it while it is still on screen.
template <typename W>
QStringList lateCalls(bool release) {
    Log log;
    auto w = std::make_unique<W>(log, release);
    w->show();
    QApplication::setActiveWindow(w.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->edit->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), w->edit);
    w->edit->setText(QStringLiteral("typed"));
    w->edit->setModified(true);
    w.reset();
    return log.late;
}

TEST(ChildSignals, AWindowBeingDestroyedHearsNoneOfItsControls) {
    // Without the release the edit's editingFinished comes from QWidget's
    // destructor hiding the window: the fault the pattern mends.
    const QStringList unreleased = lateCalls<WidgetControls>(false);
    EXPECT_TRUE(unreleased.contains(u"editingFinished")) << qPrintable(unreleased.join(u' '));

    // Another window releases them in its own destructor, a response window
    // has it done by its base.
    EXPECT_EQ(lateCalls<WidgetControls>(true), QStringList());
    EXPECT_EQ(lateCalls<ResponseControls>(false), QStringList());
}

TEST(ChildSignals, SignalsAmongTheControlsAndToOthersStay) {
    QWidget window;
    auto *edit = new QLineEdit(&window);
    auto *other = new QLineEdit(&window);
    QObject outside;
    QStringList heard;
    QObject::connect(edit, &QLineEdit::textChanged, other, &QLineEdit::setText);
    QObject::connect(edit, &QLineEdit::textChanged, &outside, [&] { heard.append(QStringLiteral("outside")); });
    QObject::connect(edit, &QLineEdit::textChanged, &window, [&] { heard.append(QStringLiteral("window")); });
    rt::releaseChildSignals(&window);
    rt::releaseChildSignals(&window);
    edit->setText(QStringLiteral("t"));
    EXPECT_EQ(other->text(), u"t");
    EXPECT_EQ(heard, QStringList{QStringLiteral("outside")});
}

} // namespace
