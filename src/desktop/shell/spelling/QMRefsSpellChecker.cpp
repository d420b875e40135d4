/*
 * Holds the one target whose spelling is checked and steps it from one misspelling to the next.
 * Targets come and go through the make, resign and deactivate calls, and onCheckSpelling drives
 * the current one, whether called directly or by the panel's request for the next word.
 */
#include "desktop/shell/spelling/QMRefsSpellChecker.h"

#include "desktop/shell/spelling/QMSpellSRC.h"
#include "foundation/failure/StatusError.h"
#include "widgets/spelling/SpellingPanel.h"

#include <QApplication>
#include <QWindow>

QMRefsSpellChecker& QMRefsSpellChecker::getInstance()
{
    static QMRefsSpellChecker instance;
    return instance;
}

QMRefsSpellChecker::QMRefsSpellChecker()
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &QMRefsSpellChecker::onActiveWindowChanged);
}

void QMRefsSpellChecker::makeSpellTarget(QMSpellSRC& target)
{
    if (m_locked)
        return;
    m_target = &target;
    m_targetInactive = false;
    // Runs for each new target, so the connection must be unique, or one request would search
    // several times.
    connect(&SpellingPanel::shared(), &SpellingPanel::findNextRequested, this,
            &QMRefsSpellChecker::findNextForPanel, Qt::UniqueConnection);
}

void QMRefsSpellChecker::resignSpellTarget(const QMSpellSRC& target)
{
    if (m_target != &target)
        return;
    m_target = nullptr;
    m_locked = false;
}

void QMRefsSpellChecker::deactivateSpellTarget(const QMSpellSRC& target)
{
    if (m_target != &target)
        return;
    m_targetInactive = true;
    // Looks at once, since the focus may already have moved to another window, with no further
    // signal to come.
    onActiveWindowChanged();
}

void QMRefsSpellChecker::onActiveWindowChanged()
{
    const QWidget* front = QApplication::activeWindow();
    // No active window means that another program is in front, and the target stays.
    if (m_target && m_targetInactive && front && !qobject_cast<const SpellingPanel*>(front))
        resignSpellTarget(*m_target);
}

void QMRefsSpellChecker::checkReference(QMSpellSRC& source)
{
    makeSpellTarget(source);
    m_target->beginSpellCheck();
    onCheckSpelling();
}

void QMRefsSpellChecker::onCheckSpelling()
{
    // In any of these calls the target may resign or be destroyed.
    QMSpellSRC* const target = m_target;
    // Compares the pointers without touching the target, which may be gone; its destructor
    // resigns, and that clears m_target.
    const auto remains = [&] { return target && m_target == target; };
    while (remains()) {
        if (!target->spellCheckIsOngoing())
            return target->doCheckSpelling();
        // True means that a misspelling is on show, so the loop stops and waits for the next
        // request.
        if (target->checkCurrentBlock() || !remains())
            return;
        // When the target answers that there is more to check, the loop goes round again.
        if (target->shouldEndSpellCheck() && remains())
            return target->endSpellCheck();
    }
}

void QMRefsSpellChecker::setAutoSpellCheck(bool on)
{
    m_autoSpellCheck = on;
    emit continuousSpellCheckingValueChanged(on);
}

void QMRefsSpellChecker::findNextForPanel()
{
    // A signal calls this, so a failure is reported here rather than thrown through Qt.
    RunReportingFailures([this] { onCheckSpelling(); });
}
