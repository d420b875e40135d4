#pragma once

#include <QObject>

class QMSpellSRC;

// Knows whose spelling is being checked, and relays the spelling panel's requests to it. The panel takes the
// focus when it is clicked, so a window should not resign as target merely because it became inactive.
class QMRefsSpellChecker : public QObject {
    Q_OBJECT

public:
    static QMRefsSpellChecker& getInstance();

    QMSpellSRC* spellTarget() const { return m_target; }
    // Does nothing while the target is locked.
    void makeSpellTarget(QMSpellSRC& target);
    // Does nothing unless it is the target.
    void resignSpellTarget(const QMSpellSRC& target);
    // The lock ends when the target resigns.
    void lockSpellTarget() { m_locked = m_target != nullptr; }

    // Makes it the target, begins a check and goes to the first misspelling.
    void checkReference(QMSpellSRC& source);
    // Goes to the next misspelling, or ends the check.
    void onCheckSpelling();

    // Whether fields check spelling as the user types.
    bool autoSpellCheck() const { return m_autoSpellCheck; }
    void setAutoSpellCheck(bool on);

signals:
    void continuousSpellCheckingValueChanged(bool on);

private:
    QMRefsSpellChecker() = default;
    void findNextForPanel();

    QMSpellSRC* m_target = nullptr;
    bool m_locked = false;
    bool m_autoSpellCheck = false;
};
