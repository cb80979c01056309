#pragma once
// The institution tree picker's logic: the caller's parameter, the two tree
// lists it names, the items made from their rows, and the name search.

#include "runtime/datastore.h"
#include "runtime/transaction.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace vemb {

// What the caller hands the picker: the root's text and the names of the
// two layouts that feed the tree (the second level, read without an
// argument, and the third level, read for one institution).
struct str_multifl {
    QString fl_label;
    QString fl1_dwname;
    QString fl2_dwname;
};

// The institution lists of the system: all top institutions, and those
// below one.
str_multifl stockInstitutionLists(const QString &label);

// One tree item made from a list row.
struct InstitutionItem {
    QString text;            // item_9 as read
    QString code;            // unitcode without the blanks around it
    bool expandable = false; // endlevel = 1, on the second and the third level
};

class InstitutionLists {
public:
    // Creates the two lists with the layouts the parameter names, bound to tr.
    explicit InstitutionLists(const str_multifl &parm, rt::Transaction &tr = sqlca);

    // The children of an item being expanded for the first time: level 1
    // (the root) gives the second-level list, level 2 the institutions below
    // the item's code.  nullopt when the list cannot be read (its layout is
    // unknown or the database refused).
    std::optional<std::vector<InstitutionItem>> children(int level, const QString &code);

    // The third-level list is read for the first seven characters of the
    // parent's code: the register codes a top institution as seven
    // characters and "00".
    static QString belowArgument(const QString &code);

    rt::DataStore *list(int level);   // 2 or 3; nullptr for an unknown layout

private:
    std::unique_ptr<rt::DataStore> m_lists[2];
};

// The LIKE pattern of a search: the trimmed text anywhere in the name, its
// "%", "_" and "\" taken literally.  nullopt for a text of blanks only.
std::optional<QString> searchPattern(const QString &text);

// "请选择" + label + ":".
QString pickerTitle(const QString &label);

} // namespace vemb
