#pragma once
// The second-level classes of the local topic sources: the logic of the
// class editor w_dfjhxx, and the code rows that every coded field
// "item_41_1" shows its names through.
//
// A local plan is an item of "item_126" that the code list d_cdxx_gjkjjh
// offers.  Its classes are kept in dfjhzdxx in the order of their list; a
// class code is the plan code followed by the class's position ("021" ..
// "029", "0210"), assigned anew at every save, and holds at most four
// characters.
//
// A save writes the plan's classes and rebuilds the code rows of ktly_gjjh
// (zddm "item_41_1") as one transaction.  Because codes are positions, a
// save would give a stored achievement's class code to another class, or
// leave it pointing at nothing, when a class before it is removed or the
// list is rearranged; such a save is refused, naming the codes that stored
// achievements (vemb.item_41_1) carry.

#include "runtime/datastore.h"
#include "runtime/transaction.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vemb {

// The most characters a class code has.
constexpr int kClassCodeWidth = 4;

struct LocalPlan {
    QString code;   // xxdm
    QString name;   // xxmc
    // The entry of the plan list: the name, 50 blanks, "/" and the code.
    QString entry() const;
};

// The local plans, as the code list d_cdxx_gjkjjh returns them.
std::vector<LocalPlan> readLocalPlans(rt::Transaction &tr = sqlca);

// The class code of a position within a plan: the plan code and the
// position without leading zeros.
QString classCode(const QString &plan, long position);
// The most classes a plan with this code can have.
long maxClassCount(const QString &plan);

class RowWriter;

// The tables a class save or a class package writes ("dfjhzdxx" and the
// class code rows in "ktly_gjjh"): the kinds of its write lock.
QStringList classTableKinds();

// Deletes the code rows of "item_41_1" from ktly_gjjh and writes one for
// every class of every plan, inside the writer's transaction.
bool rebuildClassCodeRows(RowWriter &writer);

// The class codes among `codes` that stored achievements carry.
std::optional<QStringList> codesInUse(rt::Transaction &tr, const QStringList &codes);

class TopicClassEditor {
public:
    // list is the window's class list; the editor gives it the layout
    // d_cdxx_dfjhxx_edit.
    explicit TopicClassEditor(rt::DataStore &list, rt::Transaction &tr = sqlca);

    // The open step: the plan list.
    std::vector<LocalPlan> open();

    // dfjh: the code of the plan chosen last.
    const QString &plan() const { return m_plan; }
    // l_tag: raised by "增加" and "删除", lowered by a save that went through.
    int tag() const { return m_tag; }
    // Whether leaving would lose something: the flag, or a name typed into
    // the list since it was read.
    bool hasUnsavedChanges() const;

    // The plan choice: the classes of the plan replace the list's rows.
    void choosePlan(const QString &code);

    // "增加": a new class at the end of the list; its row, or 0 when no plan
    // is chosen or the plan is full (the message has been shown).
    long add();
    // "删除": removes a row of the list (0 or a row past the end: none).
    void remove(long row);

    enum class SaveResult {
        Saved,     // written, code rows rebuilt, the list shows the new codes
        NoPlan,    // no plan chosen: nothing to write
        Refused,   // the message has been shown; list and tables unchanged
        Failed,    // the database refused; rolled back, message shown
    };
    // "存储": drops rows without a name, numbers the others by position and
    // writes them with the rebuild of the code rows, in one transaction.
    SaveResult save();

    // The question of a plan change and of "退出" when something is unsaved;
    // on "是" the save runs.  False when the save did not go through, so
    // that the window keeps the plan or stays open.
    bool askToSave();

private:
    rt::DataStore &m_list;
    rt::Transaction &m_tr;
    QString m_plan;
    int m_tag = 0;
};

} // namespace vemb
