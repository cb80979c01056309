/*
 * Tests the DataWindow control as a form and as a grid, and the function that formats values for
 * display. The fixtures open a form with one new row and a grid with two stored rows, each on its
 * own temporary installation reached through sqlca. The tests act through the fields, the open
 * cell editor or the Qt model, then compare what is shown with the stored item and with the
 * database. Rows and columns of the control count from 1, those of its Qt model from 0, so row 2
 * is model index 1.
 */
#include "datawindows/definitions.h"
#include "runtime/displayformat.h"
#include "runtime/ui/datawindow.h"
#include "support/fixtures.h"
#include "support/scriptedboxes.h"
#include "support/wait.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Types text into a field as the user would: the cursor comes in, the text
// is typed, the cursor leaves with Tab.  (The focus events are sent, since
// an offscreen window need not be active.)
void type(QLineEdit *edit, const QString &text) {
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &in);
    edit->setText(text);
    // Leaving the field is the moment at which the typed text is checked and then stored or
    // refused.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

// Gives each test a shown form with one empty new row at row 1.
class UnitForm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        // The province list is replaced before the form retrieves, so the city drop-down knows
        // exactly the codes 11 and 31.
        inst.exec(QStringLiteral("delete from province"));
        inst.exec(QStringLiteral("insert into province (province_id, province_name) values ('11', '北京市'), "
                                 "('31', '上海市')"));
        dw.SetDataObject(dw::definitionRef(u"d_userid"));
        dw.SetTransObject(sqlca);
        dw.resize(600, 400);
        dw.show();
        // No unit is registered yet, so nothing is retrieved and the inserted row becomes row 1.
        ASSERT_EQ(dw.Retrieve(), 0);
        ASSERT_EQ(dw.InsertRow(0), 1);
    }
    // Gives null when the column is not shown as a line edit, so a wrong edit style shows up as
    // well.
    QLineEdit *edit(const char *col) { return qobject_cast<QLineEdit *>(dw.fieldOf(QString::fromLatin1(col))); }
    QComboBox *combo(const char *col) { return qobject_cast<QComboBox *>(dw.fieldOf(QString::fromLatin1(col))); }

    vtest::TempInstallation inst;
    vtest::ScriptedBoxes boxes;
    rt::DataWindow dw;
};

TEST_F(UnitForm, ShowsTheNewRowAndItsDropDownsByName) {
    EXPECT_EQ(dw.GetRow(), 1);
    QComboBox *level = combo("unit_level");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->currentIndex(), -1) << "null shows nothing";
    // The item holds the code 1, while both the field and displayText give the name that belongs
    // to it.
    dw.SetItem(1, u"unit_level"_qs, u"1"_qs);
    EXPECT_EQ(level->currentText(), u"管理机构"_qs);
    EXPECT_EQ(dw.displayText(1, dw.ColumnNumber(u"unit_level"_qs)), u"管理机构"_qs);
    dw.SetItem(1, u"unit_city"_qs, u"31"_qs);
    EXPECT_EQ(combo("unit_city")->currentText(), u"上海市"_qs);
    // A stored code the list does not know shows as itself.
    dw.SetItem(1, u"unit_city"_qs, u"99"_qs);
    EXPECT_EQ(combo("unit_city")->currentText(), u"99"_qs);
    EXPECT_EQ(dw.displayText(1, dw.ColumnNumber(u"unit_city"_qs)), u"99"_qs);

    // The user picks a name; the code is stored.
    const int shanghai = combo("unit_city")->findText(u"上海市"_qs);
    ASSERT_GE(shanghai, 0);
    QSignalSpy changed(&dw, &rt::DataWindow::itemChanged);
    // Qt emits activated only when a user picks an entry. Setting the index from code does not, so
    // the signal is sent by hand in the next line.
    combo("unit_city")->setCurrentIndex(shanghai);
    emit combo("unit_city")->activated(shanghai);
    EXPECT_EQ(dw.GetItemString(1, u"unit_city"_qs), u"31"_qs);
    ASSERT_EQ(changed.count(), 1);
    // The third argument of the signal is the new value, and it is the code 31, not the name
    // picked.
    EXPECT_EQ(changed.at(0).at(2).toString(), u"31"_qs);
}

TEST_F(UnitForm, TheCodesLabelFollowsTheLevel) {
    QLabel *label = dw.labelOf(u"unit_code"_qs);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), u"单位代码："_qs);
    // Level 2 hides the label, and going back to level 1 must bring it back without a new
    // retrieve.
    dw.SetItem(1, u"unit_level"_qs, u"2"_qs);
    EXPECT_FALSE(label->isVisible());
    dw.SetItem(1, u"unit_level"_qs, u"1"_qs);
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(edit("unit_code")->isVisible()) << "the code field itself is always shown";
}

TEST_F(UnitForm, TypedValuesAreCheckedByTheRulesAndRefusedValuesStayInTheField) {
    struct Case {
        const char *column;
        QString typed;
        const char *message;   // nullptr: accepted
    };
    // The cases run in order on the same row, so an accepted value is the starting value for the
    // next case of that column. The name limit counts bytes: 76 Chinese characters make 152 and
    // are refused, 75 make exactly 150 and pass.
    const std::vector<Case> cases = {
        {"unit_code", u"12"_qs, "单位代码必须为三位！！！"},
        {"unit_code", u"1234"_qs, "单位代码必须为三位！！！"},
        {"unit_code", u"AB1"_qs, nullptr},
        {"unit_zip", u"10a"_qs, "邮政编码为数字"},
        {"unit_zip", u"100871"_qs, nullptr},
        {"unit_name", QString(76, u'名'), "“单位名称”的长度不能超过150个字节（一个汉字占两个字节）。"},
        {"unit_name", QString(75, u'名'), nullptr},
    };
    for (const Case &c : cases) {
        boxes.clear();
        // A refused value must leave the item as it was, so its value is kept for the comparison
        // and for restoring the field.
        const QString before = dw.GetItemString(1, QString::fromLatin1(c.column));
        // A new spy for each case starts counting at 0.
        QSignalSpy errors(&dw, &rt::DataWindow::itemError);
        type(edit(c.column), c.typed);
        if (c.message) {
            ASSERT_EQ(boxes.count(), 1) << c.column;
            EXPECT_EQ(boxes.lastText(), QString::fromUtf8(c.message));
            EXPECT_EQ(dw.GetItemString(1, QString::fromLatin1(c.column)), before) << "refused";
            EXPECT_EQ(edit(c.column)->text(), c.typed) << "the typed text stays";
            EXPECT_EQ(errors.count(), 1);
            // Put the field back to its value before the next case.
            edit(c.column)->setText(before);
            // Leaving the field again ends the refused entry. A message from this step would not
            // count, since the next case clears the boxes first.
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(edit(c.column), &out);
        } else {
            EXPECT_EQ(boxes.count(), 0) << c.column << " " << qPrintable(boxes.lastText());
            EXPECT_EQ(dw.GetItemString(1, QString::fromLatin1(c.column)), c.typed);
        }
    }
}

TEST_F(UnitForm, ValuesSetByCodePassNoRuleAndAcceptTextTakesWhatIsBeingTyped) {
    // One character would break the rule of three if it were typed, but SetItem takes it without a
    // box.
    EXPECT_EQ(dw.SetItem(1, u"unit_code"_qs, u"."_qs), 1);
    EXPECT_EQ(edit("unit_code")->text(), u"."_qs);
    QLineEdit *zip = edit("unit_zip");
    // Only the way into the field is played, not the way out, so the text is still pending when
    // AcceptText is called.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(zip, &in);
    zip->setText(u"x1"_qs);
    EXPECT_EQ(dw.AcceptText(), -1);
    EXPECT_EQ(boxes.lastText(), u"邮政编码为数字"_qs);
    // The refused text has not reached the item, which is still null.
    EXPECT_TRUE(dw.IsNull(1, u"unit_zip"_qs));
    zip->setText(u"200000"_qs);
    EXPECT_EQ(dw.AcceptText(), 1);
    EXPECT_EQ(dw.GetItemString(1, u"unit_zip"_qs), u"200000"_qs);
    // Column 0 asks for the status of the whole row. A new row that has been given values is
    // NewModified.
    EXPECT_EQ(dw.GetItemStatus(1, 0), rt::RowStatus::NewModified);
}

TEST_F(UnitForm, TheFormWritesItsRowThroughUpdate) {
    dw.SetItem(1, u"unit_level"_qs, u"1"_qs);
    type(edit("unit_code"), u"110"_qs);
    type(edit("unit_name"), u"科学技术厅"_qs);
    // Takes a list of stores and gives true when they are written. The database error text is
    // printed on failure.
    ASSERT_TRUE(rt::UpdateStores({&dw})) << qPrintable(sqlca.SQLErrText);
    EXPECT_EQ(inst.value(QStringLiteral("select unit_name from userid where unit_code = '110'")), u"科学技术厅"_qs);
    // A second control reads the row back, so the check does not rest on what the first one still
    // holds in its buffer.
    rt::DataWindow again;
    again.SetDataObject(dw::definitionRef(u"d_userid"));
    again.SetTransObject(sqlca);
    EXPECT_EQ(again.Retrieve(), 1);
    EXPECT_EQ(qobject_cast<QComboBox *>(again.fieldOf(u"unit_level"_qs))->currentText(), u"管理机构"_qs);
}

// Opens the grid on two stored units, 101 with flag 0 and 102 with flag 1, with the cursor on row
// 1.
class UnitList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inst.ok());
        inst.exec(QStringLiteral("insert into userlist (unit_code, unit_name, unit_lrbz, unit_no) values "
                                 "('101', '一所', '0', 1), ('102', '二所', '1', 2)"));
        dw.SetDataObject(dw::definitionRef(u"d_userlist"));
        dw.SetTransObject(sqlca);
        dw.resize(600, 300);
        dw.show();
        ASSERT_EQ(dw.Retrieve(), 2);
    }
    vtest::TempInstallation inst;
    vtest::ScriptedBoxes boxes;
    rt::DataWindow dw;
};

TEST_F(UnitList, ShowsCodeNameAndFlagWithTheFlagProtected) {
    QTableView *grid = dw.grid();
    ASSERT_TRUE(grid);
    // The tester stays attached until the end of the test and so also watches the signals for the
    // rows added and removed below. It reports what it finds as warnings.
    QAbstractItemModelTester tester(dw.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // Hidden columns are left out, so the list holds the headings the user sees, in their order.
    QStringList shown;
    for (int c = 0; c < dw.model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            shown << dw.model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(shown, QStringList({u"下属单位代码"_qs, u"下属单位名称"_qs, u"录入标志"_qs}));
    // ColumnNumber counts from 1 and the model from 0.
    const int flag = dw.ColumnNumber(u"unit_lrbz"_qs) - 1;
    EXPECT_FALSE(dw.model()->flags(dw.model()->index(0, flag)) & Qt::ItemIsEditable);
    EXPECT_TRUE(dw.model()->flags(dw.model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(dw.model()->index(1, 1).data().toString(), u"二所"_qs);
    // A protected column cannot take the cursor, so the call is refused with -1.
    EXPECT_EQ(dw.SetColumn(u"unit_lrbz"_qs), -1);

    // Rows added and removed reach the view.
    const long r = dw.InsertRow(0);
    dw.SetItem(r, 1, u"103"_qs);
    EXPECT_EQ(dw.model()->rowCount(), 3);
    EXPECT_EQ(dw.model()->index(2, 0).data().toString(), u"103"_qs);
    dw.DeleteRow(1);
    EXPECT_EQ(dw.model()->rowCount(), 2);
    // Row 1 was unit 101. Once it is gone, 102 moves up to index 0.
    EXPECT_EQ(dw.model()->index(0, 0).data().toString(), u"102"_qs);
}

TEST_F(UnitList, ACellRefusesACodeOfTheWrongLengthAndKeepsTheCursor) {
    ASSERT_EQ(dw.SetRow(2), 1);
    ASSERT_EQ(dw.SetColumn(u"unit_code"_qs), 1);
    QLineEdit *editor = qobject_cast<QLineEdit *>(dw.editor());
    ASSERT_TRUE(editor);
    editor->setText(u"12"_qs);
    // GetText gives what stands in the editor, accepted or not, while GetItemString gives the
    // stored item. The two differ as long as a value is refused.
    EXPECT_EQ(dw.GetText(), u"12"_qs);
    EXPECT_EQ(dw.AcceptText(), -1);
    EXPECT_EQ(boxes.lastText(), u"单位代码必须为三位！！！"_qs);
    EXPECT_EQ(dw.GetItemString(2, 1), u"102"_qs);
    EXPECT_EQ(dw.GetRow(), 2);
    EXPECT_EQ(dw.GetText(), u"12"_qs) << "the editor stays open with the text";
    editor->setText(u"105"_qs);
    EXPECT_EQ(dw.AcceptText(), 1);
    EXPECT_EQ(dw.GetItemString(2, 1), u"105"_qs);
    // The last argument asks for the value as it was retrieved. It stays 102 although the current
    // value is now 105.
    EXPECT_EQ(dw.GetItemString(2, 1, rt::Buffer::Primary, true), u"102"_qs);

    // The same through the view's own commit (leaving the cell).
    dw.SetColumn(1);
    // The editor is fetched again, because the earlier one need not have survived the accepted
    // entry.
    editor = qobject_cast<QLineEdit *>(dw.editor());
    ASSERT_TRUE(editor);
    editor->setText(u"9"_qs);
    boxes.clear();
    QTest::keyClick(editor, Qt::Key_Tab);
    // Tab both commits and leaves the cell, yet the refusal must be reported only once.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.lastText(), u"单位代码必须为三位！！！"_qs);
    EXPECT_EQ(dw.GetItemString(2, 1), u"105"_qs);
    // The refused text may be back in an editor only after the event loop has run, so the test
    // waits for it instead of looking at once.
    VEMB_WAIT_FOR(dw.GetText() == u"9"_qs);
}

TEST_F(UnitList, RowFocusSelectionAndTheHandIndicator) {
    // The spy is attached after SetUp, so row changes made by the retrieve are not counted.
    QSignalSpy focus(&dw, &rt::DataWindow::rowFocusChanged);
    EXPECT_EQ(dw.GetRow(), 1);
    dw.SetRowFocusIndicator(true);
    EXPECT_EQ(dw.model()->headerData(0, Qt::Vertical).toString(), u"☞"_qs);
    EXPECT_EQ(dw.ScrollToRow(2), 1);
    ASSERT_EQ(focus.count(), 1);
    EXPECT_EQ(focus.at(0).at(0).toLongLong(), 2);
    EXPECT_EQ(dw.model()->headerData(1, Qt::Vertical).toString(), u"☞"_qs);
    EXPECT_EQ(dw.model()->headerData(0, Qt::Vertical).toString(), QString());
    // The list has two rows, so row 5 is refused.
    EXPECT_EQ(dw.SetRow(5), -1);

    dw.SelectRow(2, true);
    EXPECT_TRUE(dw.IsSelected(2));
    EXPECT_EQ(dw.model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), dw.palette().color(QPalette::Highlight));

    // The current row follows its row through a sort.
    dw.SetSort({{u"unit_code"_qs, false}});
    dw.Sort();
    // The sort is descending and puts 102 before 101. The current row was 2 and becomes 1, still
    // on the same unit.
    EXPECT_EQ(dw.GetRow(), 1);
    EXPECT_EQ(dw.GetItemString(dw.GetRow(), 1), u"102"_qs);
    // Deleting the current row makes the row now in its place current.
    dw.DeleteRow(0);
    // DeleteRow(0) stands for the current row. Unit 102 goes, and 101 moves into row 1.
    EXPECT_EQ(dw.GetRow(), 1);
    EXPECT_EQ(dw.GetItemString(1, 1), u"101"_qs);
}

// A list with a check box column and a colour rule.
rt::DataWindowDef flagsDef() {
    rt::DataWindowDef d;
    d.name = u"d_flags"_qs;
    d.select = u"select unit_code, unit_lrbz from userlist order by unit_code"_qs;
    d.updateTable = u"userlist"_qs;
    d.keyColumns = {u"unit_code"_qs};
    d.columns.push_back(dw::tableColumn(u"userlist", u"unit_code"));
    d.columns.push_back(dw::tableColumn(u"userlist", u"unit_lrbz"));
    // The rule reads column 2, so it depends on unit_lrbz being the second column above. No value
    // means the normal colour.
    d.columns[0].color = [](const rt::DataStore &s, long row) -> std::optional<unsigned> {
        if (s.GetItemString(row, 2) == u"1")
            return 0xFF0000u;
        return std::nullopt;
    };
    // The box shows checked for a stored 1 and unchecked for 0, and ticking it writes these same
    // texts.
    d.columns[1].edit = rt::EditStyle::CheckBox;
    d.columns[1].checkBox.on = u"1"_qs;
    d.columns[1].checkBox.off = u"0"_qs;
    return d;
}

TEST_F(UnitList, CheckBoxesStoreTheirValuesAndRowsShowTheirColour) {
    // Static, so that the definition outlives the control whatever the control keeps of it.
    static const rt::DataWindowDef def = flagsDef();
    rt::DataWindow flags;
    flags.SetDataObject(def);
    flags.SetTransObject(sqlca);
    ASSERT_EQ(flags.Retrieve(), 2);
    {
        auto *m = flags.model();
        EXPECT_EQ(m->index(0, 1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        EXPECT_EQ(m->index(1, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_FALSE(m->index(0, 0).data(Qt::ForegroundRole).isValid());
        EXPECT_EQ(m->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        // Ticking the box of row 1 changes its flag from 0 to 1. The colour rule works on the
        // current value, so the code turns red at once, before anything is saved.
        EXPECT_TRUE(m->setData(m->index(0, 1), Qt::Checked, Qt::CheckStateRole));
        EXPECT_EQ(flags.GetItemString(1, 2), u"1"_qs);
        EXPECT_EQ(m->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    }
    ASSERT_TRUE(rt::UpdateStores({&flags}));
    EXPECT_EQ(inst.value(QStringLiteral("select unit_lrbz from userlist where unit_code = '101'")), u"1"_qs);
}

TEST(DisplayFormat, ShowsValuesInTheirFormats) {
    struct Case {
        const char *format;
        // An invalid QVariant stands for null and is shown as empty text.
        QVariant value;
        rt::ColType type;
        const char *shown;
    };
    // Each @ takes one character and the output ends with the text: 12 in (@@@) gives (12 without
    // the closing bracket, and 12345 in @@@ loses its last two digits. With # before the point a
    // leading zero is dropped, so 0.5 gives .50, while 0.00 keeps it. A plain # still shows 0 for
    // zero. Numbers are rounded, so -2.6 in the format 0 becomes -3.
    const std::vector<Case> cases = {
        {"@@@", u"110"_qs, rt::ColType::Char, "110"},
        {"@@@", u"12345"_qs, rt::ColType::Char, "123"},
        {"@@@", u"1"_qs, rt::ColType::Char, "1"},
        {"(@@@)", u"12"_qs, rt::ColType::Char, "(12"},
        {"@@@-@@@@", u"1234567"_qs, rt::ColType::Char, "123-4567"},
        {"", u"x"_qs, rt::ColType::Char, "x"},
        {"@@@", QVariant(), rt::ColType::Char, ""},
        {"0.00", 3.14159, rt::ColType::Numeric, "3.14"},
        {"#,##0.00", 1234567.5, rt::ColType::Numeric, "1,234,567.50"},
        {"0", -2.6, rt::ColType::Numeric, "-3"},
        {"#.00", 0.5, rt::ColType::Numeric, ".50"},
        {"#.00", -0.5, rt::ColType::Numeric, "-.50"},
        {"#.00", 12.5, rt::ColType::Numeric, "12.50"},
        {"0.00", 0.5, rt::ColType::Numeric, "0.50"},
        {"#,##0.00", 0.5, rt::ColType::Numeric, "0.50"},
        {"#", 0.0, rt::ColType::Numeric, "0"},
        {"", 12.5, rt::ColType::Numeric, "12.5"},
        {"yyyy-mm-dd", QDate(2024, 3, 9), rt::ColType::Date, "2024-03-09"},
        {"yyyy年mm月dd日", QDate(2024, 3, 9), rt::ColType::Date, "2024年03月09日"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rt::applyDisplayFormat(QString::fromUtf8(c.format), c.value, c.type), QString::fromUtf8(c.shown))
            << c.format;
}

} // namespace
