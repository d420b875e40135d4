#include "writer/window/Desk.h"

#include "foundation/failure/Alert.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/FilePanel.h"
#include "foundation/process/SingleInstance.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"
#include "platform/TerminationSignal.h"
#include "platform/events/EventEndpoint.h"
#include "platform/events/ProgramEvents.h"
#include "widgets/commands/CommandRouter.h"
#include "widgets/commands/ProgramLoop.h"
#include "widgets/frames/WindowFrame.h"
#include "writer/window/DocumentWindow.h"
#include "writer/window/StoryView.h"
#include "writer/window/WriterCommands.h"

#include <QKeyEvent>
#include <QSessionManager>

namespace Writer {

using namespace Platform;

namespace {

constexpr std::chrono::milliseconds kWaitForAddIn{50};
constexpr QPoint kCascade(28, 28);
// How often a quit that waits for the loops above the program's, or for a progress to end, looks again.
constexpr std::chrono::milliseconds kLoopsRetry{10};
// How long the program may take to end once SIGTERM has come, before a second one ends it at once.
constexpr std::chrono::seconds kTerminationGrace{5};

} // namespace

Desk::Desk(AddInHost& host) : m_host(host), m_processor(host.processor())
{
    m_processor.setScreen(this);
    connect(&m_processor, &WordProcessor::documentAdded, this, &Desk::addWindow);
    connect(&m_processor, &WordProcessor::cursorChanged, this, &Desk::showCursor);
    qApp->installEventFilter(this);
    handleCommands();
    handleEvents();
    m_terminationSignal = std::make_unique<TerminationSignal>([this] { endUnasked(); }, kTerminationGrace);
    // The user is asked while the session manager waits, and may still cancel the session's end.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!commitData([&] { return manager.allowsInteraction(); }))
            manager.cancel();
        manager.release();
    });
}

Desk::~Desk()
{
    for (const auto& window : m_windows)
        delete window.data();
    m_processor.SetCursor(Word::Cursor::Normal);
    m_processor.setScreen(nullptr);
    for (const Command* command : {&kNewDocument, &kOpenDocument, &kQuitWriter})
        CommandTarget::of(qApp).remove(*command);
    CommandRouter::shared().setQuitCommand(nullptr);
    EventEndpoint::shared().removeHandler(kWordProcessorEventClass, kNewDocumentFromTemplate);
    ReceiveFilesOfLaterInstances(nullptr);
}

void Desk::handleCommands()
{
    CommandTarget& target = CommandTarget::of(qApp);
    target.handle(kNewDocument, [this] { m_processor.Documents()->Add(); });
    target.handle(kOpenDocument, [this] { askAndOpen(); });
    target.handle(kQuitWriter, [this] { quit(); });
    CommandRouter::shared().setQuitCommand(&kQuitWriter);
}

// As the desktop application's: a quit that comes while a loop runs above the program's, such as a dialog's,
// closes nothing under it. It declines the dialogs that are up, as their Cancel would, and closes the
// windows from the event loop once their loops have returned; a further quit meanwhile starts none.
void Desk::quit()
{
    if (m_quitAwaitsLoops)
        return;
    if (LoopsAboveTheProgram() > 0)
        return quitOnceLoopsReturn();
    while (m_processor.active() && windowOf(*m_processor.active())->close()) {
    }
}

bool Desk::commitData(const std::function<bool()>& mayAsk)
{
    // Nothing is saved in the middle of the add-in's work, which the request may have come in.
    if (isEnding() || CommandRouter::shared().isHeldBack())
        return true;
    std::vector<OpenDocumentPtr> unsaved;
    for (const OpenDocumentPtr& document : m_processor.documents())
        if (!document->Saved() && windowOf(*document))
            unsaved.push_back(document);
    // The document in front first, as Quit asks.
    if (const auto front = std::ranges::find(unsaved, m_processor.active()); front != unsaved.end())
        std::rotate(unsaved.begin(), front, front + 1);
    if (unsaved.empty() || !mayAsk())
        return true;
    for (const OpenDocumentPtr& document : unsaved) {
        DocumentWindow* window = document->isOpen() ? windowOf(*document) : nullptr;
        if (!window)
            continue;
        bringToFront(*document);
        if (!window->mayClose())
            return false;
    }
    return true;
}

// As Quit without its questions: the windows close once the loops have returned (`closeAll`), what is not
// saved staying so, and the add-in ends its work.
void Desk::endUnasked()
{
    if (isEnding())
        return;
    m_unattendedAlerts = std::make_unique<ScopedAlertPresenter>(LogAndDecline);
    m_unattendedPanels =
        std::make_unique<ScopedFilePanelPresenter>([](const FilePanel&) { return FilePanelAnswer{}; });
    // Every loop returns, a dialog's as from its Cancel, and those that begin meanwhile at once.
    QCoreApplication::exit(EXIT_SUCCESS);
}

void Desk::closeAll()
{
    for (const auto& window : std::exchange(m_windows, {}))
        delete window.data();
    while (!m_processor.documents().empty())
        m_processor.close(*m_processor.documents().back());
}

void Desk::quitOnceLoopsReturn()
{
    m_quitAwaitsLoops = true;
    // A long operation's progress is waited for, not cancelled.
    if (!CommandRouter::shared().isHeldBack())
        DeclineModalDialogs();
    QTimer::singleShot(kLoopsRetry, this, [this] {
        if (LoopsAboveTheProgram() > 0 || CommandRouter::shared().isHeldBack())
            return quitOnceLoopsReturn();
        m_quitAwaitsLoops = false;
        quit();
    });
}

// The documents are opened later: the request may have arrived in the middle of the add-in's work.
void Desk::handleEvents()
{
    EventEndpoint::shared().setHandler(
        kWordProcessorEventClass, kNewDocumentFromTemplate, [this](const Event& event, EventConnection&) {
            const auto* path = event.parameters[kDirectParameter].get<std::string>();
            if (!path || path->empty())
                return EventReply::failure("The template's path is missing.");
            QTimer::singleShot(0, this, [this, file = CPath(*path)] {
                openInPlaceOfBlank([&] { m_processor.Documents()->Add(file.wide()); });
            });
            return EventReply();
        });
    // A word processor of another version runs by itself, as another word processor would.
    ReceiveFilesOfLaterInstances(
        [this](const std::vector<CPath>& files) {
            QTimer::singleShot(0, this, [this, files] { start({.files = files}); });
        },
        m_processor.majorVersion());
}

void Desk::start(const Request& request)
{
    for (const CPath& file : request.files)
        openInPlaceOfBlank([&] { m_processor.open(file); });
    const bool isOpen = request.files.empty() || m_processor.active();
    if (!m_processor.active())
        m_processor.Documents()->Add();
    m_processor.Activate();
    if (isOpen)
        runWhenIdle(request);
}

// One thing at a time, each when the add-in has finished with the last.
void Desk::runWhenIdle(Request request)
{
    if (request.style.isEmpty() && request.commands.empty())
        return;
    QTimer::singleShot(kWaitForAddIn, this, [this, request]() mutable {
        const bool goesOn = m_host.hasPendingWork() || RunReportingFailures([&] {
                                if (!request.style.isEmpty())
                                    return m_host.chooseStyle(std::exchange(request.style, {}));
                                m_host.runMacro(request.commands.front());
                                request.commands.erase(request.commands.begin());
                            });
        if (goesOn)
            runWhenIdle(std::move(request));
    });
}

void Desk::askAndOpen()
{
    const FilePanelAnswer chosen =
        PresentFilePanel({.kind = FilePanel::Kind::OpenMany,
                          .title = wLocalString("Open"),
                          .types = {{wLocalString("IDS_WRITER_DOCUMENT_TYPE"), {L"docx", L"dotx"}}}});
    for (const CPath& file : chosen.paths)
        openInPlaceOfBlank([&] { m_processor.open(file); });
}

void Desk::openInPlaceOfBlank(const std::function<void()>& open)
{
    const OpenDocumentPtr only = m_processor.documents().size() == 1 ? m_processor.active() : nullptr;
    const bool isBlank =
        only && only->path().empty() && only->Saved() && only->content().mainText().length() == 1;
    // A document made from a template is named as the one whose place it takes.
    if (isBlank && !QApplication::activeModalWidget())
        m_processor.nameNextUntitled(only->Name());
    const bool opened = RunReportingFailures(open);
    m_processor.nameNextUntitled({});
    if (opened && isBlank && !QApplication::activeModalWidget())
        windowOf(*only)->close();
}

void Desk::addWindow(OpenDocument* document)
{
    std::erase(m_windows, nullptr);
    auto* window = new DocumentWindow(m_processor, m_host.ribbon(), document);
    if (!m_windows.empty()) {
        // A step down and to the right of the last window, or back at the top left of the screen where the
        // step would take it past the screen's edge, as it did the second window on a small screen.
        const DocumentWindow& last = *m_windows.back();
        const QPoint frame = last.geometry().topLeft() - last.pos();
        QRect inside(last.geometry().topLeft() + kCascade, window->size());
        if (const QRect room = RoomOnScreen(last); !room.contains(inside))
            inside.moveTopLeft(room.topLeft());
        window->move(inside.topLeft() - frame);
    }
    m_windows.emplace_back(window);
    bringToFront(*document);
}

DocumentWindow* Desk::windowOf(const OpenDocument& document) const
{
    const auto found = std::ranges::find_if(
        m_windows, [&](const auto& window) { return window && &window->document() == &document; });
    return found == m_windows.end() ? nullptr : found->data();
}

void Desk::bringToFront(OpenDocument& document)
{
    if (DocumentWindow* window = windowOf(document)) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
    }
}

bool Desk::isTextInFront() const
{
    return qobject_cast<StoryView*>(QApplication::focusWidget()) && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget() && QApplication::mouseButtons() == Qt::NoButton;
}

std::uintptr_t Desk::windowHandleOf(const OpenDocument& document) const
{
    const DocumentWindow* window = windowOf(document);
    return window && window->isVisible() ? window->winId() : 0;
}

void Desk::showStyleDialog(OpenDocument& document)
{
    if (DocumentWindow* window = windowOf(document))
        window->showStyleDialog();
}

std::wstring Desk::commandOnKey(QKeyCombination key) const
{
    for (const Command* command : CommandRegistry::all()) {
        if (QKeySequence::listFromString(ToQString(command->shortcut)).contains(QKeySequence(key)))
            return qLocalString(command->title).remove('&').remove("...").toStdWString();
    }
    return {};
}

void Desk::showCursor()
{
    const bool waits = m_processor.Cursor() == Word::Cursor::Wait;
    if (std::exchange(m_showsWaitCursor, waits) == waits)
        return;
    if (waits)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool Desk::eventFilter(QObject* watched, QEvent* event)
{
    // The session manager's end of the session, which comes once it has had the data, is taken as SIGTERM.
    // The quit that closing the last window posts finds no document open.
    if (watched == qApp && event->type() == QEvent::Quit && !m_processor.documents().empty()) {
        endUnasked();
        return true;
    }
    const bool isKey = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if ((!isKey && event->type() != QEvent::MouseButtonPress) || !watched->isWidgetType())
        return false;
    const auto* window = dynamic_cast<DocumentWindow*>(static_cast<QWidget*>(watched)->window());
    if (!window)
        return false;
    // The desktop may have refused the focus to the window of the document that was made active.
    m_processor.setActive(&window->document());
    return isKey && runBoundKey(*static_cast<QKeyEvent*>(event));
}

// Accepting the ShortcutOverride that comes first claims the key from the menus.
bool Desk::runBoundKey(QKeyEvent& key)
{
    const Word::KeyBindingPtr binding = m_processor.KeyBindings()->Key(Word::KeyCodeOf(key.keyCombination()));
    const std::string macro = binding ? Common::ToUTF8(binding->Command()) : "";
    if (!m_host.hasMacro(macro))
        return false;
    key.accept();
    if (key.type() == QEvent::KeyPress && !key.isAutoRepeat() && !CommandRouter::shared().isHeldBack())
        m_host.runMacro(macro);
    return true;
}

} // namespace Writer
