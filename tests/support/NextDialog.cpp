#include "support/NextDialog.h"

#include "widgets/progress/ProgressDialog.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>

namespace {

struct Awaited {
    std::string kind;
    NextDialog::Takes takes;
    std::function<void(QDialog&)> answer;
};

class Watch : public QObject {
public:
    void add(Awaited awaited)
    {
        if (m_awaited.empty())
            qApp->installEventFilter(this);
        m_awaited.push_back(std::move(awaited));
    }

    std::deque<Awaited> takeAll()
    {
        qApp->removeEventFilter(this);
        return std::exchange(m_awaited, {});
    }

private:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* const dialog = event->type() == QEvent::Show ? qobject_cast<QDialog*>(watched) : nullptr;
        if (!dialog || !dialog->isWindow() || !dialog->isModal() || dynamic_cast<ProgressDialog*>(dialog))
            return false;
        const auto taker =
            std::ranges::find_if(m_awaited, [&](const Awaited& each) { return each.takes(*dialog); });
        if (taker == m_awaited.end())
            return false;
        auto answer = std::move(taker->answer);
        m_awaited.erase(taker);
        if (m_awaited.empty())
            qApp->removeEventFilter(this);
        // From the dialog's loop, which runs once it has shown, and after what its showing queued.
        QTimer::singleShot(0, dialog, [dialog = QPointer(dialog), answer = std::move(answer)] {
            QTimer::singleShot(0, dialog, [dialog, answer] {
                if (dialog && dialog->isVisible())
                    answer(*dialog);
                else
                    ADD_FAILURE() << "The dialog closed before it was answered";
            });
        });
        return false;
    }

    std::deque<Awaited> m_awaited;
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

void FailUnanswered()
{
    for (const Awaited& awaited : TheWatch().takeAll())
        ADD_FAILURE() << "No " << awaited.kind << " showed for the answer that waited for one";
}

} // namespace NextDialog
