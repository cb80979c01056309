#pragma once
// Message boxes answered by the test.  While an instance lives, every
// MessageBox call is recorded and answered from the queue of answers (the
// box's default button when the queue is empty).

#include "runtime/messagebox.h"

#include <QList>
#include <QString>
#include <deque>

namespace vtest {

class ScriptedBoxes {
public:
    ScriptedBoxes();
    ~ScriptedBoxes();
    ScriptedBoxes(const ScriptedBoxes &) = delete;
    ScriptedBoxes &operator=(const ScriptedBoxes &) = delete;

    // Queues the button number the next box answers with.
    void answer(int button) { m_answers.push_back(button); }

    const QList<rt::MessageBoxCall> &calls() const { return m_calls; }
    int count() const { return static_cast<int>(m_calls.size()); }
    // The last call's text; empty when none.
    QString lastText() const;
    QString lastTitle() const;
    QStringList texts() const;
    void clear() { m_calls.clear(); }

private:
    QList<rt::MessageBoxCall> m_calls;
    std::deque<int> m_answers;
    rt::MessageBoxHandler m_previous;
};

} // namespace vtest
