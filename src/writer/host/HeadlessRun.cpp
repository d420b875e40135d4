/*
 * Carries out a request with no user present: it opens a document, has the add-in apply a style
 * and run commands, and saves the result. Whatever would wait for an answer is written to the
 * error stream and declined. A failure sets m_failed for good; settle() then answers false, and
 * the remaining steps, saving included, are left out.
 */
#include "writer/host/HeadlessRun.h"

#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/FilePanel.h"
#include "writer/docx/DocxFile.h"
#include "writer/docx/FileError.h"

#include <QDialog>

namespace Writer {

namespace {

// The add-in's work may end without an event that would wake us.
constexpr std::chrono::milliseconds kLongestWait{50};

} // namespace

HeadlessRun::HeadlessRun(AddInHost& host, std::ostream& errors)
    : m_host(host), m_errors(errors), m_alerts(std::bind_front(&HeadlessRun::present, this))
{
    host.processor().setUserPresent(false);
    qApp->installEventFilter(this);
}

bool HeadlessRun::run(const Request& request, const CPath& addIn)
{
    const ScopedFilePanelPresenter panels([](const FilePanel& panel) {
        PresentError(wLocalString("IDS_HOST_DIALOG", panel.title));
        return FilePanelAnswer();
    });
    RunReportingFailures([&] { perform(request, addIn); });
    // Failures that are still waiting must be handled before m_failed is read. It is read before
    // the add-in stops, so trouble in stopping doesn't change the answer.
    FailureReporter::shared().handleReport();
    const bool saved = !m_failed;
    m_host.stop();
    return saved;
}

void HeadlessRun::perform(const Request& request, const CPath& addIn)
{
    const bool usesAddIn = !request.style.isEmpty() || !request.commands.empty();
    if (usesAddIn)
        m_host.start(addIn);
    WordProcessor& processor = m_host.processor();
    // Only the last of the files is opened.
    const OpenDocumentPtr document = request.files.empty() ? processor.addUntitled(DocxFile::blank())
                                                           : processor.open(request.files.back());
    // The file itself isn't written. A command would pass over a protected document without a word.
    document->setReadOnly(false);
    if (usesAddIn && !document->isEditable())
        ThrowFileError("IDS_WRITER_NOT_EDITABLE", document->Name());

    if (!request.style.isEmpty() && settle())
        m_host.chooseStyle(request.style);
    for (const std::string& command : request.commands) {
        if (settle())
            m_host.runMacro(command);
    }
    // A command may have gone on in a copy of the document.
    if (settle())
        processor.active()->file().save(request.saveAs);
}

bool HeadlessRun::settle()
{
    QTimer wakeUp;
    wakeUp.start(kLongestWait);
    // Lets queued work begin before the add-in is asked whether it has any.
    QCoreApplication::processEvents();
    // The timer brings an event at least every 50 ms, so the wait ends and the add-in is asked
    // again.
    while (!m_failed && m_host.hasPendingWork())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    FailureReporter::shared().handleReport();
    return !m_failed;
}

AlertAnswer HeadlessRun::present(const Alert& alert)
{
    std::string text = Common::ToUTF8(alert.text);
    std::ranges::replace(text, '\r', '\n');
    m_errors << text << std::endl;
    // A plain notice with one button is only printed. Anything that offers a choice counts as a
    // failure, since the choice is declined.
    m_failed |= alert.kind != Alert::Kind::Information || alert.buttons.size() > 1;
    return {.button = DecliningButton(alert), .unattended = true};
}

bool HeadlessRun::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* dialog = event->type() == QEvent::Show ? qobject_cast<QDialog*>(watched) : nullptr) {
        PresentError(wLocalString("IDS_HOST_DIALOG", dialog->windowTitle()));
        // Queued, as the dialog is only just being shown and can't be closed until that is done.
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    }
    return false;
}

} // namespace Writer
