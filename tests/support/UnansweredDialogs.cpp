/*
 * Watches the whole application for windows being shown and hidden, and for alerts. A modal window
 * gets a single-shot timer as its own child, found again by name; hiding the window takes the
 * timer away, and its running out fails the test and dismisses the window. Alerts don't pass
 * through the timers: the function given to m_alerts fails the test and answers them at once.
 */
#include "support/UnansweredDialogs.h"

#include "widgets/progress/ProgressDialog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const char* const kWatch = "unanswered-dialog watch";

// Its title and the beginning of what its labels and texts say, as the user would read them.
std::string Describe(const QWidget& window)
{
    QStringList texts;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(child); label && !label->text().isEmpty())
            texts << label->text();
        else if (const auto* text = qobject_cast<const QPlainTextEdit*>(child);
                 text && !text->toPlainText().isEmpty())
            texts << text->toPlainText();
    }
    constexpr qsizetype kEnough = 240;
    QString text = texts.join(" | ");
    if (text.size() > kEnough)
        text = text.left(kEnough) + u'…';
    return QString("\"%1\": %2").arg(window.windowTitle(), text).toStdString();
}

// Past whatever a dialog does to stay open on Escape.
void Decline(QWidget& window)
{
    if (auto* const dialog = qobject_cast<QDialog*>(&window))
        dialog->done(QDialog::Rejected);
    else
        window.close();
}

} // namespace

UnansweredDialogs::UnansweredDialogs(std::chrono::milliseconds patience)
    : m_patience(patience), m_alerts([](const Alert& alert) {
          const std::wstring title = alert.title.empty() ? L"Quillmark" : alert.title;
          ADD_FAILURE() << "No AlertScript answers the alert \"" << title << "\": " << alert.text;
          return AlertAnswer{.button = DecliningButton(alert), .unattended = true};
      })
{
    qApp->installEventFilter(this);
}

bool UnansweredDialogs::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
        return false;
    auto* const window = qobject_cast<QWidget*>(watched);
    if (!window || !window->isWindow())
        return false;
    // The old watch goes before a new one starts, so that a window shown again has the full
    // patience and not two timers.
    if (QTimer* const watch = window->findChild<QTimer*>(kWatch, Qt::FindDirectChildrenOnly)) {
        watch->stop();
        // deleteLater leaves the timer among the window's children until the event loop gets to
        // it; without its name, a later lookup can't take it for the live watch.
        watch->setObjectName({});
        watch->deleteLater(); // It may be the one timing out.
    }
    if (event->type() == QEvent::Hide || !window->isModal() || dynamic_cast<ProgressDialog*>(window))
        return false;
    auto* const watch = new QTimer(window);
    watch->setObjectName(kWatch);
    watch->setSingleShot(true);
    connect(watch, &QTimer::timeout, window, [window] {
        ADD_FAILURE() << "Nothing answers the dialog " << Describe(*window);
        // Declining hides the dialog, which comes back through eventFilter as a Hide while this
        // handler still runs.
        Decline(*window);
    });
    watch->start(m_patience);
    return false;
}
