#pragma once

#include <QObject>

class QMSpellSRC;

// Knows whose spelling is being checked, and relays the spelling panel's requests to it.
class QMRefsSpellChecker : public QObject {
    Q_OBJECT

public:
    static QMRefsSpellChecker& getInstance();

    QMSpellSRC* spellTarget() const { return m_target; }
    // Does nothing while the target is locked.
    void makeSpellTarget(QMSpellSRC& target);
    // Does nothing unless it is the target.
    void resignSpellTarget(const QMSpellSRC& target);
    // Called as the target's window stops being the active one: it stays the target while the spelling
    // panel, which takes the keyboard when it is clicked, or another program is in front, and resigns once
    // another window of ours is.
    void deactivateSpellTarget(const QMSpellSRC& target);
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
    QMRefsSpellChecker();
    void findNextForPanel();
    void onActiveWindowChanged();

    QMSpellSRC* m_target = nullptr;
    bool m_locked = false;
    bool m_targetInactive = false; // Its window is behind the spelling panel or another program.
    bool m_autoSpellCheck = false;
};
