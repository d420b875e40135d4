#pragma once

#include <QStringList>

#include <functional>

class QUrl;

// Hands addresses, files and mail to the user's other programs. Nothing here waits for them: when the desktop
// has no program for the job, `onFailure` is called, at once or from the event loop.
namespace Platform::Workspace {

struct Mail {
    QString subject;
    QString body;
    QStringList attachments; // Paths; the files must stay until the mail has been sent.
};

// Starts a program of ours, which outlives this one.
void start(const QString& program, const QStringList& arguments, std::function<void()> onFailure);
// Opens whatever it is given. For an address or file from outside, use QMURL, which asks first.
void open(const QUrl& url, std::function<void()> onFailure);
// Shows a new message in the mail program, for the user to address and send.
void composeMail(const Mail& mail, std::function<void()> onFailure);

// The name of the program that opens a MIME type; empty when there is none.
QString defaultApplicationName(const QString& mimeType);

// While it lives, `launch` is called in place of starting a program, and answers whether that worked.
class ScopedLauncher {
public:
    using Launch = std::function<bool(const QString& program, const QStringList& arguments)>;

    explicit ScopedLauncher(Launch launch);
    ~ScopedLauncher();
    ScopedLauncher(const ScopedLauncher&) = delete;
    ScopedLauncher& operator=(const ScopedLauncher&) = delete;

private:
    Launch m_previous;
};

} // namespace Platform::Workspace
