#include "support/BenchDialogs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <cstdio>

namespace {

// Through their properties and slots, so that benchmarks without windows load no widgets for it.
const char* const kWatch = "unanswered-dialog watch";

std::atomic<bool> g_unanswered = false;
std::chrono::milliseconds g_patience{};

bool isProgressWindow(const QObject& window)
{
    const QList<QObject*> children = window.findChildren<QObject*>();
    return std::ranges::any_of(children,
                               [](const QObject* child) { return child->inherits("QProgressBar"); });
}

// Its title and what its labels and texts say, as the user would read them.
QString describe(const QObject& window)
{
    QStringList texts;
    for (const QObject* child : window.findChildren<QObject*>()) {
        const char* property = child->inherits("QLabel")           ? "text"
                               : child->inherits("QPlainTextEdit") ? "plainText"
                                                                   : nullptr;
        if (const QString text = property ? child->property(property).toString() : QString(); !text.isEmpty())
            texts << text;
    }
    return QString("\"%1\": %2").arg(window.property("windowTitle").toString(), texts.join(" | "));
}

class Watcher : public QObject {
public:
    Watcher() : QObject(QCoreApplication::instance())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

private:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || !watched->isWidgetType())
            return false;
        if (auto* const watch = watched->findChild<QTimer*>(kWatch, Qt::FindDirectChildrenOnly)) {
            watch->stop();
            watch->setObjectName({});
            watch->deleteLater(); // It may be the one timing out.
        }
        // Only a window has a modality.
        if (event->type() == QEvent::Hide || !watched->property("modal").toBool() ||
            isProgressWindow(*watched))
            return false;
        auto* const watch = new QTimer(watched);
        watch->setObjectName(kWatch);
        watch->setSingleShot(true);
        connect(watch, &QTimer::timeout, watched, [window = watched] {
            g_unanswered = true;
            std::fprintf(stdout, "FAILED: nobody answers the dialog %s\n", qPrintable(describe(*window)));
            std::fflush(stdout);
            // Past whatever keeps a dialog open on Escape.
            if (!QMetaObject::invokeMethod(window, "done", Q_ARG(int, 0)))
                QMetaObject::invokeMethod(window, "close");
        });
        watch->start(g_patience);
        return false;
    }
};

} // namespace

namespace BenchDialogs {

void Watch(std::chrono::milliseconds patience)
{
    g_patience = patience;
    qAddPreRoutine([] { new Watcher; }); // As the application starts.
}

bool AnyUnanswered()
{
    return g_unanswered;
}

} // namespace BenchDialogs
