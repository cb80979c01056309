/*
 * Keeps a message box handler installed that writes into the object itself; the destructor puts
 * the earlier handler back, so nested instances must end in reverse order.
 */
#include "support/scriptedboxes.h"

namespace vtest {

ScriptedBoxes::ScriptedBoxes() {
    m_previous = rt::setMessageBoxHandler([this](const rt::MessageBoxCall &c) {
        m_calls.append(c);
        // With answers 2 and 1 queued, the third box gets its default button.
        if (m_answers.empty())
            return c.defaultButton;
        int a = m_answers.front();
        m_answers.pop_front();
        return a;
    });
}

ScriptedBoxes::~ScriptedBoxes() { rt::setMessageBoxHandler(std::move(m_previous)); }

QString ScriptedBoxes::lastText() const { return m_calls.isEmpty() ? QString() : m_calls.back().text; }
QString ScriptedBoxes::lastTitle() const { return m_calls.isEmpty() ? QString() : m_calls.back().title; }
QStringList ScriptedBoxes::texts() const {
    QStringList out;
    for (const auto &c : m_calls)
        out << c.text;
    return out;
}

} // namespace vtest
