// The login and the management password change on screen (offscreen).

#include "app/password.h"
#include "app/ui/appwindows.h"
#include "app/ui/w_changpw_login.h"
#include "app/ui/w_login.h"
#include "app/ui/w_main.h"
#include "app/appcontext.h"
#include "runtime/ui/picture.h"
#include "runtime/ui/windows.h"
#include "support/fixtures.h"
#include "support/lifetime.h"
#include "support/looks.h"
#include "support/scriptedboxes.h"
#include "support/wait.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "support/mouse.h"

namespace {

class LoginWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        vemb::registerAppWindows();
        rt::setOpenObserver([this](const QString &cls, const rt::WindowParm &parm) {
            opened.append({cls, parm});
        });
    }
    void TearDown() override {
        rt::setOpenObserver({});
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<w_main *>(w))
                w->close();
        QApplication::processEvents();
    }
    // Shows a login and runs its open step.
    w_login *showLogin() {
        auto *w = new w_login;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        QApplication::processEvents();
        return w;
    }
    vtest::TempInstallation inst;
    vtest::ScriptedBoxes boxes;
    QList<QPair<QString, rt::WindowParm>> opened;
};

TEST_F(LoginWindow, ACompletingUnitGoesStraightToTheFrame) {
    inst.exec(QStringLiteral("insert into userid (unit_code, unit_level) values ('.', '2')"));
    QPointer<w_login> w = showLogin();
    VEMB_WAIT_FOR(w.isNull());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, QStringLiteral("w_main"));
    EXPECT_EQ(opened[0].second, std::nullopt);
    EXPECT_EQ(gs_usertype, vemb::UnitLevel::CompletingUnit);
}

TEST_F(LoginWindow, AnAgencyIsRefusedUntilItsPasswordIsSetAndAdmittedAfter) {
    inst.exec(QStringLiteral("insert into userid (unit_code, unit_level) values ('110', '1')"));
    QPointer<w_login> w = showLogin();
    EXPECT_FALSE(w->rb_wcdw->isEnabled());
    EXPECT_TRUE(w->rb_gljg->isChecked());
    EXPECT_TRUE(w->sle_userpwd->isVisible());
    w->p_3->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("对不起，您没有使用本系统的权限。"));
    EXPECT_EQ(boxes.lastTitle(), QStringLiteral("系统提示信息"));
    EXPECT_TRUE(opened.isEmpty());

    // Set the first password through the change dialog.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<w_changpw_login *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->sle_2->setText(QStringLiteral("adm1"));
        d->sle_3->setText(QStringLiteral("adm1"));
        d->cb_1->click();
    });
    w->p_5->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("您已经成功地更改了口令"));
    EXPECT_EQ(w->sle_userpwd->text(), QStringLiteral("adm1"));

    // Enter in the password field confirms.
    QTest::keyClick(w->sle_userpwd, Qt::Key_Return);
    VEMB_WAIT_FOR(w.isNull());
    ASSERT_EQ(opened.last().first, QStringLiteral("w_main"));
    EXPECT_EQ(opened.last().second, QStringLiteral("1"));
}

// A new installation has no management password: the refusal keeps its
// text, and the window says above the choice where the first one is set. Once it is set, a wrong password is refused without that line.
TEST_F(LoginWindow, WithoutAPasswordTheRefusalSaysWhereTheFirstOneIsSet) {
    QPointer<w_login> w = showLogin();
    ASSERT_EQ(vtest::mouseClickButton(w->rb_gljg), QString());
    ASSERT_TRUE(w->rb_gljg->isChecked());
    EXPECT_FALSE(w->st_hint->isVisible());
    ASSERT_EQ(vtest::mouseClickButton(w->p_3), QString());
    EXPECT_EQ(boxes.lastText(), QStringLiteral("对不起，您没有使用本系统的权限。"));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(w->st_hint->isVisible());
    EXPECT_TRUE(w->st_hint->text().contains(QStringLiteral("“改口令”")));
    EXPECT_TRUE(w->st_hint->text().contains(QStringLiteral("原口令不填")));
    // The whole line is seen: inside the window, on one line, uncovered.
    EXPECT_EQ(vtest::unreachable(w->st_hint, w->st_hint->rect().center()), QString());
    EXPECT_TRUE(w->rect().contains(w->st_hint->geometry()));
    EXPECT_LE(w->st_hint->fontMetrics().horizontalAdvance(w->st_hint->text()), w->st_hint->contentsRect().width());
    for (QWidget *other : {static_cast<QWidget *>(w->rb_gljg), static_cast<QWidget *>(w->phl_1),
                           static_cast<QWidget *>(w->sle_userpwd), static_cast<QWidget *>(w->p_5)})
        EXPECT_FALSE(w->st_hint->geometry().intersects(other->geometry())) << qPrintable(other->objectName());

    // Choosing the completing unit hides it with the password controls.
    ASSERT_EQ(vtest::mouseClickButton(w->rb_wcdw), QString());
    EXPECT_FALSE(w->st_hint->isVisible());
    ASSERT_EQ(vtest::mouseClickButton(w->rb_gljg), QString());
    ASSERT_EQ(vtest::mouseClickButton(w->p_3), QString());
    ASSERT_TRUE(w->st_hint->isVisible());

    // The first password, set as the line says, once the dialog is up (the
    // click settles pending events before it presses).
    bool changed = false;
    std::function<void(int)> setFirst = [&](int triesLeft) {
        auto *d = qobject_cast<w_changpw_login *>(QApplication::activeModalWidget());
        if (!d) {
            if (triesLeft > 0)
                QTimer::singleShot(10, [&, triesLeft] { setFirst(triesLeft - 1); });
            return;
        }
        d->sle_2->setText(QStringLiteral("adm1"));
        d->sle_3->setText(QStringLiteral("adm1"));
        changed = vtest::mouseClickButton(d->cb_1).isEmpty();
    };
    QTimer::singleShot(0, [&] { setFirst(500); });
    ASSERT_EQ(vtest::mouseClickButton(w->p_5), QString());
    EXPECT_TRUE(changed);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("您已经成功地更改了口令"));
    EXPECT_FALSE(w->st_hint->isVisible());

    w->sle_userpwd->setText(QStringLiteral("wrong"));
    ASSERT_EQ(vtest::mouseClickButton(w->p_3), QString());
    EXPECT_EQ(boxes.lastText(), QStringLiteral("对不起，您没有使用本系统的权限。"));
    EXPECT_FALSE(w->st_hint->isVisible());
    for (const auto &o : opened)
        EXPECT_NE(o.first, QStringLiteral("w_main"));
    w->close();
}

TEST_F(LoginWindow, AtFirstStartTheUserChooses) {
    QPointer<w_login> w = showLogin();
    EXPECT_TRUE(w->rb_wcdw->isChecked());
    EXPECT_TRUE(w->rb_gljg->isEnabled());
    EXPECT_FALSE(w->sle_userpwd->isVisible());
    EXPECT_EQ(gs_usertype, std::nullopt);
    w->rb_gljg->click();
    EXPECT_TRUE(w->sle_userpwd->isVisible());
    w->rb_wcdw->click();
    EXPECT_FALSE(w->sle_userpwd->isVisible());
    w->p_3->click();
    VEMB_WAIT_FOR(w.isNull());
    EXPECT_EQ(opened.last().second, QStringLiteral("2"));
    EXPECT_EQ(gs_usertype, std::nullopt);
}

// The pictures beside the two buttons are their texts: a click on one
// chooses its button, as a click on the button does; a disabled button's
// picture does nothing.
TEST_F(LoginWindow, AClickOnAButtonsPictureChoosesTheButton) {
    QPointer<w_login> w = showLogin();
    auto clickLabel = [&](QWidget *label) {
        const QPoint at = label->rect().center();
        ASSERT_EQ(vtest::unreachable(label, at), QString());
        QTest::mouseClick(label, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    clickLabel(w->phl_1);
    EXPECT_TRUE(w->rb_gljg->isChecked());
    EXPECT_FALSE(w->rb_wcdw->isChecked());
    EXPECT_TRUE(w->sle_userpwd->isVisible());
    clickLabel(w->phl_2);
    EXPECT_TRUE(w->rb_wcdw->isChecked());
    EXPECT_FALSE(w->sle_userpwd->isVisible());
    w->close();

    inst.exec(QStringLiteral("insert into userid (unit_code, unit_level) values ('110', '1')"));
    w = showLogin();
    clickLabel(w->phl_2);
    EXPECT_FALSE(w->rb_wcdw->isChecked());
    EXPECT_TRUE(w->rb_gljg->isChecked());
    EXPECT_TRUE(w->sle_userpwd->isVisible());
    w->close();
}

TEST_F(LoginWindow, ExitClosesWithoutOpeningTheFrame) {
    QPointer<w_login> w = showLogin();
    w->p_4->click();
    VEMB_WAIT_FOR(w.isNull());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(LoginWindow, TheWindowsGoAwayOnScreenWhereverTheCursorIs) {
    EXPECT_GT(vtest::destroyOnScreenFromEachControl([] {
                  auto w = std::make_unique<w_login>();
                  w->show();
                  QApplication::processEvents();
                  w->rb_gljg->click();   // shows the password field
                  return w;
              }),
              0);
    EXPECT_GT(vtest::destroyOnScreenFromEachControl([] { return std::make_unique<w_changpw_login>(); }), 0);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(LoginWindow, TheChangeDialogRefusesAWrongOldPasswordAndStaysOpen) {
    ASSERT_TRUE(vemb::writeStoredPassword(sqlca, vemb::PasswordKind::Management, QStringLiteral("old")));
    w_changpw_login d(nullptr, QStringLiteral("wrong"));
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.sle_4->text(), QStringLiteral("wrong"));
    EXPECT_EQ(d.sle_2->maxLength(), 8);
    d.sle_2->setText(QStringLiteral("n"));
    d.sle_3->setText(QStringLiteral("n"));
    d.cb_1->click();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("对不起！原口令错，您不能更改口令！"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.returnValue(), std::nullopt);
    d.cb_2->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(vemb::passwordMatches(QStringLiteral("old"),
                                      vemb::readStoredPassword(sqlca, vemb::PasswordKind::Management),
                                      vemb::MatchRule::Exact));
}

// A password longer than the dialogs can store is cut where the user sees
// it, in every field, and the change dialog says how long one may be.
TEST_F(LoginWindow, EveryPasswordFieldTakesAtMostEightCharacters) {
    QPointer<w_login> w = showLogin();
    w->rb_gljg->click();
    QTest::keyClicks(w->sle_userpwd, QStringLiteral("longpassword123"));
    EXPECT_EQ(w->sle_userpwd->text(), QStringLiteral("longpass"));

    w_changpw_login d(nullptr, QStringLiteral("longpassword123"));
    d.show();
    QApplication::processEvents();
    for (QLineEdit *e : d.findChildren<QLineEdit *>()) {
        if (e->echoMode() == QLineEdit::Password) {
            EXPECT_EQ(e->maxLength(), vemb::kPasswordMaxLength) << qPrintable(e->objectName());
        }
    }
    EXPECT_EQ(d.sle_4->text(), QStringLiteral("longpass"));
    EXPECT_TRUE(d.st_len->isVisible());
    EXPECT_TRUE(d.st_len->text().contains(u'8'));
    // The hint stands beside the new-password fields, clear of them.
    EXPECT_GT(d.st_len->x(), d.sle_2->geometry().right());
    EXPECT_LT(d.st_len->geometry().right(), d.width());
}

// The old password may be typed: its field and label look like the others.
TEST_F(LoginWindow, TheOldPasswordFieldLooksEnabled) {
    w_changpw_login d(nullptr, QString());
    d.show();
    QApplication::processEvents();
    EXPECT_TRUE(d.st_4->isEnabled());
    EXPECT_TRUE(d.sle_4->isEnabled());
    EXPECT_FALSE(d.sle_4->isReadOnly());
    EXPECT_EQ(vtest::fieldBackground(d.sle_4), vtest::fieldBackground(d.sle_2));
    EXPECT_EQ(vtest::fieldBackground(d.sle_4), vtest::enabledFieldBackground(d.sle_4));
    EXPECT_EQ(d.st_4->palette().color(d.st_4->foregroundRole()), d.st_2->palette().color(d.st_2->foregroundRole()));
}

// The pictures of the login hold their whole text: no stroke touches their
// left or right edge, where it would have been cut off.
TEST_F(LoginWindow, ThePictureLabelsAreNotClipped) {
    for (const char *file : {"mima.gif", "wcdw.gif", "cggl.gif"}) {
        const QImage img = rt::loadAppPicture(QString::fromLatin1(file)).toImage();
        ASSERT_FALSE(img.isNull()) << file;
        for (int x : {0, img.width() - 1})
            for (int y = 0; y < img.height(); ++y)
                EXPECT_GT(img.pixelColor(x, y).lightness(), 200) << file << " column " << x << " row " << y;
    }
}

// Without its picture the password label shows its whole text.
TEST_F(LoginWindow, WithoutItsPictureThePasswordLabelShowsItsWholeText) {
    ASSERT_TRUE(QFile::remove(inst.path(QStringLiteral("mima.gif"))));
    QPointer<w_login> w = showLogin();
    w->rb_gljg->click();
    EXPECT_FALSE(w->p_2->hasImage());
    EXPECT_LE(w->p_2->fontMetrics().horizontalAdvance(w->p_2->text()), w->p_2->contentsRect().width());
    EXPECT_LE(w->p_2->geometry().right(), w->sle_userpwd->geometry().left());
    EXPECT_GE(w->p_2->x(), 0);
    w->close();
}

// The password field is drawn as a field: framed, set off from the window
// around it, and a click on it gives it the focus.
TEST_F(LoginWindow, ThePasswordFieldIsVisiblyAFieldAndTakesTheFocusWhenClicked) {
    QPointer<w_login> w = showLogin();
    w->rb_gljg->click();
    QApplication::processEvents();
    QLineEdit *e = w->sle_userpwd;
    ASSERT_TRUE(e->isVisible());
    EXPECT_TRUE(e->hasFrame());
    EXPECT_GE(e->height(), e->fontMetrics().height());
    // Along the field's top and bottom edges the window shows something other
    // than what lies just outside it.
    const QImage shot = w->grab().toImage();
    const QRect g = e->geometry();
    auto edgeDiffers = [&](int yIn, int yOut) {
        int differing = 0;
        for (int x = g.left() + 4; x < g.right() - 4; ++x)
            if (shot.pixelColor(x, yIn) != shot.pixelColor(x, yOut))
                ++differing;
        return differing > (g.width() - 8) / 2;
    };
    EXPECT_TRUE(edgeDiffers(g.top(), g.top() - 2));
    EXPECT_TRUE(edgeDiffers(g.bottom(), g.bottom() + 2));

    w->rb_gljg->setFocus();
    ASSERT_NE(w->focusWidget(), e);
    const QPoint at = e->rect().center();
    ASSERT_EQ(vtest::unreachable(e, at), QString());
    QTest::mouseClick(e, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(w->focusWidget(), e);
    w->close();
}

} // namespace
