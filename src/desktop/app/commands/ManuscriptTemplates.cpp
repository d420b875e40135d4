/*
 * Lets the user choose a manuscript template and has the word processor make a new document from
 * it. The word processor is started if no link to it exists, and the request is then retried on a
 * timer until a link appears or the attempts run out, so the event loop keeps running meanwhile.
 */
#include "desktop/app/commands/ManuscriptTemplates.h"

#include "desktop/shell/addin/AddinEvents.h"
#include "foundation/failure/Alert.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "platform/Folders.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ProgramEvents.h"
#include "widgets/commands/CommandTarget.h"

#include <QProcess>

using namespace Platform;

namespace {

constexpr Command kManuscriptTemplate{"tools.manuscriptTemplate", "Manuscript &Template...", "",
                                      "document-new-from-template"};

// How long a word processor that we have started gets to begin listening.
constexpr int kAttempts = 100;
// Together with the attempts this gives about 100 x 100 ms = 10 seconds.
constexpr std::chrono::milliseconds kPause{100};

QString wordProcessor()
{
    return Folders::programs() + '/' + ToQString(kWordProcessorProgram);
}

} // namespace

void ManuscriptTemplates::initialize()
{
    // Looked up once: without the program at this point, the command has no handler for the rest
    // of the run.
    if (QFile::exists(wordProcessor()))
        CommandTarget::of(qApp).handle(kManuscriptTemplate, [this] { openTemplate(); });
}

void ManuscriptTemplates::openTemplate()
{
    const auto chosen = PresentFilePanel({.title = wLocalString("Select a Manuscript Template"),
                                          .types = {{wLocalString("Templates"), {L"dotx", L"docx"}}}});
    if (!chosen)
        return;
    // An existing link short-circuits the start, so a running word processor isn't launched again.
    const bool started = WordProcessorLink() || QProcess::startDetached(wordProcessor(), {});
    // After a failed start no attempts are left, and the error comes at once instead of after the
    // full wait.
    sendWhenRunning(chosen.path().qstring(), started ? kAttempts : 0);
}

void ManuscriptTemplates::sendWhenRunning(const QString& file, int attemptsLeft)
{
    if (const auto link = WordProcessorLink()) {
        Event request{kWordProcessorEventClass, kNewDocumentFromTemplate, {}};
        request.parameters.set(kDirectParameter, file.toStdString());
        link->post(std::move(request));
    } else if (attemptsLeft > 0) {
        // With this object as its context, the timer is dropped if the feature is destroyed first;
        // the file name is captured by copy because the caller's string is gone by then.
        QTimer::singleShot(kPause, this, [=, this] { sendWhenRunning(file, attemptsLeft - 1); });
    } else {
        PresentError(wLocalString("IDS_WORD_PROCESSOR_START_FAILED"));
    }
}
