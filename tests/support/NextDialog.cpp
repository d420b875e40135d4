/*
 * Watches the application's events for modal dialogs being shown and hands each one to an answer
 * that was asked for. A single event filter on the application serves two lists: the answers that
 * are used once, in the order asked, and the standing ones, tried only when none of the first
 * takes the dialog. The filter itself answers nothing: it queues the answer, which runs later from
 * the dialog's own loop.
 */
#include "support/NextDialog.h"

#include "widgets/progress/ProgressDialog.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace {

struct Awaited {
    // Serves only the message of FailUnanswered; `takes` alone decides which dialog fits.
    std::string kind;
    NextDialog::Takes takes;
    std::function<void(QDialog&)> answer;
};

struct Standing {
    int id;
    NextDialog::Takes takes;
    std::function<void(QDialog&)> answer;
};

class Watch : public QObject {
public:
    void add(Awaited awaited)
    {
        m_awaited.push_back(std::move(awaited));
        watchWhileNeeded();
    }

    std::deque<Awaited> takeAll()
    {
        // Emptied first, so that watchWhileNeeded sees the list as it will stay and removes the
        // filter unless a standing answer still needs it.
        auto awaited = std::exchange(m_awaited, {});
        watchWhileNeeded();
        return awaited;
    }

    int stand(Standing standing)
    {
        // Counts up from 1 and is never used again, so an answer queued under an ended id can't be
        // mistaken for a later one.
        standing.id = ++m_lastStanding;
        m_standing.push_back(std::move(standing));
        watchWhileNeeded();
        return m_lastStanding;
    }

    void stop(int id)
    {
        std::erase_if(m_standing, [&](const Standing& each) { return each.id == id; });
        watchWhileNeeded();
    }

private:
    void watchWhileNeeded()
    {
        const bool needed = !m_awaited.empty() || !m_standing.empty();
        // Acts only on a change: installing a filter again would move it ahead of the
        // application's other filters.
        if (needed != m_watching)
            needed ? qApp->installEventFilter(this) : qApp->removeEventFilter(this);
        m_watching = needed;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* const dialog = event->type() == QEvent::Show ? qobject_cast<QDialog*>(watched) : nullptr;
        // False lets the event go on to the dialog, here and below: the filter looks on and
        // swallows nothing.
        if (!dialog || !dialog->isWindow() || !dialog->isModal() || dynamic_cast<ProgressDialog*>(dialog))
            return false;
        const auto taker =
            std::ranges::find_if(m_awaited, [&](const Awaited& each) { return each.takes(*dialog); });
        if (taker != m_awaited.end()) {
            // Moved out before the erase, which leaves `taker` invalid. The entry goes now, not
            // when the answer runs, so a second dialog shown meanwhile takes the next one.
            auto answer = std::move(taker->answer);
            m_awaited.erase(taker);
            watchWhileNeeded();
            answerFromItsLoop(*dialog, std::move(answer), true);
            return false;
        }
        const auto standing =
            std::ranges::find_if(m_standing, [&](const Standing& each) { return each.takes(*dialog); });
        if (standing != m_standing.end()) {
            // Only while it stands: the answer may come after it ended.
            answerFromItsLoop(
                *dialog,
                [this, id = standing->id, answer = standing->answer](QDialog& shown) {
                    if (std::ranges::find(m_standing, id, &Standing::id) != m_standing.end())
                        answer(shown);
                },
                false);
        }
        return false;
    }

    // From the dialog's loop, which runs once it has shown, and after what its showing queued.
    static void answerFromItsLoop(QDialog& shown, std::function<void(QDialog&)> answer, bool mustBeOpen)
    {
        QTimer::singleShot(0, &shown, [dialog = QPointer(&shown), answer = std::move(answer), mustBeOpen] {
            QTimer::singleShot(0, dialog, [dialog, answer, mustBeOpen] {
                // A dialog hidden by now fails the test for an answer used once, but is passed
                // over for a standing one.
                if (dialog && dialog->isVisible())
                    answer(*dialog);
                else if (mustBeOpen)
                    ADD_FAILURE() << "The dialog closed before it was answered";
            });
        });
    }

    std::deque<Awaited> m_awaited;
    std::vector<Standing> m_standing;
    int m_lastStanding = 0;
    bool m_watching = false;
};

Watch& TheWatch()
{
    static Watch* const watch = new Watch; // Lives as long as the application, like its event filters.
    return *watch;
}

} // namespace

namespace NextDialog {

void Await(std::string kind, Takes takes, std::function<void(QDialog&)> answer)
{
    TheWatch().add({std::move(kind), std::move(takes), std::move(answer)});
}

int Stand(Takes takes, std::function<void(QDialog&)> answer)
{
    // The 0 is only a place for the id, which Watch::stand fills in.
    return TheWatch().stand({0, std::move(takes), std::move(answer)});
}

void Stop(int standing)
{
    TheWatch().stop(standing);
}

void FailUnanswered()
{
    for (const Awaited& awaited : TheWatch().takeAll())
        ADD_FAILURE() << "No " << awaited.kind << " showed for the answer that waited for one";
}

} // namespace NextDialog
