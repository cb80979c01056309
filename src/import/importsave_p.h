#pragma once
// The save of the achievement import from the inside, shared by its units:
// the run, the prepare and re-check and the writes (importsave.cpp), the
// institution and expert merge (importsave_institutions.cpp), the numbering
// (importsave_numbering.cpp), and the value helpers they all use
// (oldercodes.cpp).  Nothing outside the save includes it.

#include "import/importsave.h"
#include "runtime/datastore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QVariant>

#include <map>
#include <memory>
#include <utility>

namespace vemb::savedetail {

// ---- values -----------------------------------------------------------------

CodeValue cell(const rt::DataStore &s, long row, int col);

// A value as read from a package, for the tests of the conversion, the
// patent flags and the merge: an empty text field of a package member is
// "" (the reader keeps null for numbers and dates only), which these tests
// take as no value, as they take null.
CodeValue packageValue(const rt::DataStore &s, long row, int col);

QVariant variant(const CodeValue &v);

bool is(const CodeValue &v, const char *s);
bool has(const CodeValue &v, const char *s);

CodeValue trimmed(const CodeValue &v);

bool isDigits(QStringView s, qsizetype n);

QString digits(long value, int width);

// ---- failures -----------------------------------------------------------------

class Failure {
public:
    explicit Failure(QString text) : m_text(std::move(text)) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// Throws the failure of a step: the step in the user's words with the
// reason as a clerk can act on it; the database's own text goes to
// standard error.
[[noreturn]] void fail(const QString &what, const QString &detail);
void check(bool ok, rt::Transaction &tr, const QString &what);

// ---- the save -------------------------------------------------------------------

class Save {
public:
    Save(const EditArea &area, rt::Transaction &tr, const SaveInput &in, const SaveHooks &hooks)
        : m_area(area), m_tr(tr), m_in(in), m_hooks(hooks) {}

    SaveOutcome run();

private:
    void progress(const QString &text, bool always = true) {
        if (!m_hooks.progress)
            return;
        if (!always && m_tick.isValid() && m_tick.elapsed() < 100)
            return;
        m_tick.start();
        m_hooks.progress(text);
    }
    rt::DataStore &store(MemberRole r) { return *m_work[static_cast<size_t>(r)]; }

    void prepare();
    void recheckNamesakes();
    void mergeInstitutions();
    void mergeExperts();
    void writeInstitutions();
    void numberAchievements();
    void writeEditArea();
    void writeCounters();
    void writeStore(rt::DataStore &s, const QString &what);
    std::optional<QString> storedMaximum(const QString &year, const QString &unit);
    long storedPatentMaximum(const QString &item4, const QString &year, const QString &unit);

    const EditArea &m_area;
    rt::Transaction &m_tr;
    const SaveInput &m_in;
    const SaveHooks &m_hooks;
    QElapsedTimer m_tick;
    SaveOutcome m_out;
    std::array<std::unique_ptr<rt::DataStore>, kMemberRoles> m_work;

    bool m_agency = false;
    QString m_userCode;
    QString m_target;
    bool m_ifchange = false;
    long m_storedUnits = 0;
    bool m_merged = false;   // the institutions were given codes of this register

    // Institution rows: the code each had in the package, and the first row
    // holding each such code.
    QHash<QString, long> m_rowOfPackageCode;
    std::map<QString, QString> m_subCounters;          // unitcode2max: prefix -> last sub-unit serial
    std::map<QString, long> m_expertCounters;          // unitexpertmax: institution -> last expert number
    QStringList m_replaced;                            // stored codes that package institutions replace
    std::map<std::pair<QString, QString>, long> m_sequences;   // cgsanf: (year, unit) -> last sequence
    QHash<QPair<QString, QString>, QHash<QString, long>> m_patentMax;
    QHash<QString, QHash<QString, QString>> m_storedMax;   // unit -> year -> highest stored number
};

} // namespace vemb::savedetail
