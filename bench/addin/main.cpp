// Citing in a long paper, with the real add-in and the real desktop application, against a library of 100,000
// references (or QM_BENCH_REFERENCES). The first figure is a whole run of qmwrite; the others are taken in a
// word processor without windows. Then the same paper is formatted and searched with the online library on
// this machine (tools/online_library, holding the paper's records) as the server. Last, a thesis (Thesis.h)
// goes from an author-date style to one of notes and back, and then changes style back and forth, for what
// its undo steps hold and what undo and redo give back. `bench_addin thesis` times only the thesis, as a
// library of 20,000 has it: QM_BENCH_REFERENCES=20000 build/tools/bench_addin thesis; `bench_addin undo` only
// its changes of style; `bench_addin find` only Find Citations, without a paper. QM_BENCH_THESIS names a file
// to keep the thesis in, as a style of notes formatted it.

#include "Thesis.h"
#include "addin/commands/EntryPoint.h"
#include "addin/commands/background/ScanTasks.h"
#include "addin/commands/format/FormatRequests.h"
#include "addin/dialogs/search/CCitationSearchDlg.h"
#include "addin/document/Fields.h"
#include "addin/link/CAEDispatchDriver.h"
#include "addin/link/DesktopApplication.h"
#include "addin/link/WTServer.h"
#include "addin/online/QMWebServer.h"
#include "citation/UnformattedSpec.h"
#include "foundation/text/Utf8.h"
#include "foundation/zip/CZipReader.h"
#include "platform/Folders.h"
#include "support/Bench.h"
#include "support/SampleData.h"
#include "web/SitePrefs.h"
#include "writer/docx/DocxFile.h"
#include "writer/host/AddInHost.h"
#include "writer/objects/WordProcessor.h"
#include "writer/window/Desk.h"
#include "writer/window/DocumentWindow.h"
#include "writer/window/StoryView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QThread>
#include <QTimer>

namespace {

const int kRecords = Bench::references();
constexpr int kCitations = 1'000;
constexpr int kCitationsInParagraph = 5;
constexpr int kRecordsApart = 97;

// Until the application has opened the library and answers. Opening a million references on a busy machine
// can take longer than a call waits for its answer, which then fails as "not responding": it is asked again.
void waitUntilServing(WT::IServer& server)
{
    const QDeadlineTimer deadline(std::chrono::minutes(10));
    for (std::string failed;; QThread::msleep(100)) {
        try {
            if (IsServerRunning() && server.CanService() && !server.GetLibList().empty())
                return;
        } catch (const COleDispatchException& failure) {
            failed = failure.what();
        }
        if (deadline.hasExpired())
            throw std::runtime_error("The application did not come to serve its library. " + failed);
    }
}

WT::Citation citationOf(WT::IServer& server, int recordNumber)
{
    WT::Citation citation;
    server.ResolveUnformatted(L"#" + std::to_wstring(recordNumber), citation, nullptr, false);
    citation.ExcludeAuth = citation.ExcludeYear = false;
    return citation;
}

void writePaper(Writer::WordProcessor& processor, WT::IServer& server, const CPath& file)
{
    std::wstring text;
    for (int index = 1; index <= kCitations; ++index) {
        const WT::Citation cited[] = {citationOf(server, 1 + index * kRecordsApart % kRecords)};
        text += L"A sentence of about the length that a claim in a paper has " + WT::MakeUnformatted(cited);
        text += index % kCitationsInParagraph == 0 ? L".\r" : L". ";
    }
    const Writer::OpenDocumentPtr paper = processor.addUntitled(Writer::DocxFile::blank());
    paper->Content()->SetText(text);
    paper->file().save(file);
}

void measureEditing(Bench& bench, Writer::AddInHost& host, WT::IServer& server)
{
    const auto settle = [&] {
        while (host.hasPendingWork())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    const WT::DocumentPtr document = WT::IDocument::GetActiveDocument();
    int inserted = 0;
    // At the start, so that under a numbered style every other citation changes.
    const auto insertOne = [&] {
        CallEntryPoint([&] {
            const Word::RangePtr start = StartOf(document->GetWordDocument()->Content());
            start->SetText(L" ");
            document->InsertCitationGroup(StartOf(start), L"", {citationOf(server, ++inserted)});
            TriggerLiveFormatting(document);
        });
        settle();
    };
    for (const std::string style : {"Numbered", "APA 6th"}) {
        bench.time("change the style to " + style, kCitations, 1000, [&] {
            host.chooseStyle(QString::fromStdString(style));
            settle();
        });
        bench.timeMedian("insert a citation in " + style, kCitations, 300, 5, insertOne);
    }

    WT::LayoutSpec layout = document->settings().GetLayoutSpec();
    layout.HyperlinksEnabled = true;
    document->settings().UpdateLayoutSpec(layout);
    bench.timeMedian("insert a citation, with links", kCitations, 300, 5, insertOne);
}

// Paints a dialog once it shows, and closes it. The dialog's search waits for the application and serves the
// events that come meanwhile, so a call posted before it would come before the rows.
class PaintWhenShown : public QObject {
public:
    explicit PaintWhenShown(QDialog& dialog) : m_dialog(dialog) { dialog.installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            QTimer::singleShot(0, &m_dialog, [this] {
                m_dialog.repaint();
                m_dialog.reject();
            });
        }
        return false;
    }

private:
    QDialog& m_dialog;
};

// From making the dialog until its rows have been painted.
void measureFinding(Bench& bench, const std::string& name, const std::wstring& query, int records = kRecords)
{
    bench.timeMedian("Find Citations, " + name, records, 200, 5, [&] {
        CCitationSearchDlg dialog(0);
        const PaintWhenShown painter(dialog);
        dialog.setQuery(query);
        dialog.DoModal();
    });
}

// The paper's records, for the online library to hold.
QString writeCitedRecords(const CPath& folder)
{
    const QString file = (folder / "records.xml").qstring();
    QFile records(file);
    if (!records.open(QIODevice::WriteOnly))
        throw std::runtime_error("The records can't be written.");
    records.write("<xml><records>");
    for (const WT::CitationPtr& citation : WT::IDocument::GetActiveDocument()->GetCitations()) {
        for (const WT::Citation& cited : citation->GetData())
            records.write(Common::ToUTF8(cited.RecordXML).c_str());
    }
    records.write("</records></xml>");
    return file;
}

// The median of the times that the online library took to format, from its log.
double serverFormatMilliseconds(const CPath& folder)
{
    QFile log((folder / "requests.log").qstring());
    std::vector<double> times;
    if (log.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.startsWith("Formatted in "))
                times.push_back(line.mid(13).split(' ').value(0).toDouble());
        }
    }
    std::ranges::sort(times);
    return times.empty() ? 0 : times[times.size() / 2];
}

void measureOnline(Bench& bench, Writer::AddInHost& host)
{
    const auto settle = [&] {
        while (host.hasPendingWork())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    const auto format = [&](const char* command) {
        host.runMacro(command);
        settle();
    };
    const double desktop = MedianMillisecondsOf(3, [&] { format("QMFormatBibliography"); });
    bench.report("format 1,000 citations, desktop server", kCitations, desktop, Bench::kNoTarget, "ms");

    const CPath data = bench.folder() / "online";
    QDir().mkpath(data.qstring());
    QProcess online;
    online.start(Platform::Folders::programs() + "/../tools/online_library",
                 {"--port", "0", "--data", data.qstring(), "--account", "bench@example.invalid:bench",
                  "--records", writeCitedRecords(bench.folder())});
    if (!online.waitForReadyRead(20000))
        throw std::runtime_error("The online library did not start.");
    CSitePrefs prefs;
    prefs.setAddress(L"http://127.0.0.1:" +
                     QString(online.readLine()).section(' ', 3).trimmed().toStdWString());
    prefs.setUser(L"bench@example.invalid");
    prefs.setRemember(true);
    prefs.m_password = L"bench";
    prefs.SavePassword();

    format("QMWFormatBibliography"); // Signs in, and lets the server read its styles.
    const double measured = MedianMillisecondsOf(3, [&] { format("QMWFormatBibliography"); });
    const double server = serverFormatMilliseconds(data);
    bench.report("format 1,000 citations, online server", kCitations, measured, 1.5 * desktop + server, "ms");
    bench.report("  of which the online library's own time", kCitations, server, Bench::kNoTarget, "ms");

    WT::IServer::CreateInstance = CreateServer_QMWeb;
    measureFinding(bench, "online, author and year", L"Anan 1997", kCitations);
    measureFinding(bench, "online, a very common word", L"cell", kCitations);
    online.kill();
    online.waitForFinished();
}

// A command as the user gives it, and what the add-in does after, until it is done.
void runAndSettle(Writer::AddInHost& host, const std::function<void()>& command)
{
    command();
    while (host.hasPendingWork())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void expectNotes(const Word::DocumentPtr& document, int count, std::string_view after)
{
    if (const int notes = document->Footnotes()->Count(); notes != count)
        throw std::runtime_error("After " + std::string(after) + ", the thesis has " + std::to_string(notes) +
                                 " notes, not " + std::to_string(count) + ".");
}

void press(QWidget& view, Qt::Key key, const QString& text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, {}, text);
    QCoreApplication::sendEvent(&view, &event);
    QCoreApplication::processEvents();
}

// In its window, as the user sees it, with live formatting on.
Writer::OpenDocumentPtr measureThesisWindow(Bench& bench, Writer::AddInHost& host, Writer::Desk& desk,
                                            WT::IServer& server, const CPath& file)
{
    Writer::WordProcessor& processor = host.processor();
    Writer::OpenDocumentPtr thesis;
    Writer::DocumentWindow* window = nullptr;
    const Word::DocumentPtr document = [&] {
        bench.time("thesis: open, to the painted middle", Thesis::kCitations, 1000, [&] {
            thesis = processor.open(file);
            window = desk.windowOf(*thesis);
            const int middle = thesis->Footnotes()->Item(Thesis::kCitations / 2)->Reference()->End();
            processor.Selection()->SetRange(middle, middle);
            window->grab();
        });
        return Word::DocumentPtr(thesis.get());
    }();
    Writer::StoryView& text = window->mainView();
    Writer::StoryView* notes = nullptr;
    for (Writer::StoryView* view : window->findChildren<Writer::StoryView*>()) {
        if (view->story().type() == Word::StoryType::Footnotes)
            notes = view;
    }
    if (!notes)
        throw std::runtime_error("The thesis's window shows no notes.");
    const WT::DocumentPtr model = WT::IDocument::GetActiveDocument();
    // A document that the add-in has formatted keeps live formatting on, unless the preference says
    // otherwise. Either way the thesis is formatted once more, as turning live formatting on formats it: what
    // follows is timed in a session in which the add-in has formatted it since it opened, not in the first
    // moments after, where the first look for changes and the first format read every citation afresh.
    if (!model->settings().LiveFormattingEnabled())
        host.runMacro("QMToggleLiveFormatting");
    else
        runAndSettle(host, [&] { host.runMacro("QMFormatBibliography"); });
    ServeEvents();
    bench.timeMedian("thesis: keystroke, to the painted text", Thesis::kCitations, 16, 101,
                     [&] { press(text, Qt::Key_X, "x"); });

    bench.time("thesis: look for changes, at a pause in typing", Thesis::kCitations, 100,
               [&] { ScanChanges(model); });
    bench.time("thesis: look for temporary citations, later", Thesis::kCitations, 100,
               [&] { FullScan(model); });

    const int notesBefore = document->Footnotes()->Count();
    bench.time("thesis: insert a citation, in notes", Thesis::kCitations, 1000, [&] {
        runAndSettle(host, [&] {
            CallEntryPoint([&] {
                model->InsertCitationGroup(model->GetSelection()->Range(), L"", {citationOf(server, 7)});
                TriggerLiveFormatting(model);
            });
        });
    });
    expectNotes(document, notesBefore + 1, "the insertion");
    // A second after the typing, the add-in finds it, puts it in a note of its own and formats.
    bench.time("thesis: temporary citation typed, to its note", Thesis::kCitations, 2000, [&] {
        const WT::Citation typed[] = {citationOf(server, 11)};
        processor.Selection()->TypeText(L" " + WT::MakeUnformatted(typed));
        press(text, Qt::Key_Period, ".");
        while (document->Footnotes()->Count() == notesBefore + 1 || host.hasPendingWork())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    expectNotes(document, notesBefore + 2, "the typed citation");
    bench.timeMedian("thesis: Edit & Manage Citations, painted", Thesis::kCitations, 500, 3, [&] {
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->repaint();
                dialog->reject();
            }
        });
        host.runMacro("QMEditCitations");
    });

    // One of the writer's own, which stays a note in every style.
    int own = Thesis::kCitations / 2;
    while (document->Footnotes()->Item(own)->Range()->Fields()->Count() > 0)
        ++own;
    const Word::RangePtr inNote = document->Footnotes()->Item(own)->Range();
    inNote->Collapse(Word::CollapseDirection::End);
    inNote->Select();
    ServeEvents();
    bench.timeMedian("thesis: keystroke in a note, painted", Thesis::kCitations, 16, 101,
                     [&] { press(*notes, Qt::Key_X, "x"); });
    inNote->SetRange(0, 0);
    inNote->Select();
    ServeEvents();
    bench.timeMedian("thesis: a page down the notes, painted", Thesis::kCitations, 16, 101,
                     [&] { press(*notes, Qt::Key_PageDown); });
    return thesis;
}

void measureThesis(Bench& bench, Writer::AddInHost& host, WT::IServer& server)
{
    Writer::WordProcessor& processor = host.processor();
    Writer::Desk desk(host);
    const CPath file = Thesis::Write(
        processor, [&](int record) { return citationOf(server, record); }, kRecords, bench.folder());
    constexpr int kNotesOfStyle = Thesis::kOwnNotes + Thesis::kCitations;
    Writer::OpenDocumentPtr thesis = processor.open(file);
    const auto update = [&] { runAndSettle(host, [&] { host.runMacro("QMFormatBibliography"); }); };
    const auto choose = [&](const char* style) { runAndSettle(host, [&] { host.chooseStyle(style); }); };
    {
        const WT::DocumentPtr document = WT::IDocument::GetActiveDocument();
        WT::LayoutSpec layout = document->settings().GetLayoutSpec();
        layout.Style = L"APA 6th";
        document->settings().UpdateLayoutSpec(layout);
    }
    bench.time("thesis: first Update, its temporary citations", Thesis::kCitations, 2000, update);
    bench.timeMedian("thesis: Update, APA 6th", Thesis::kCitations, 2000, 3, update);
    bench.time("thesis: style to Chicago 17th Footnote", Thesis::kCitations, 2000,
               [&] { choose("Chicago 17th Footnote"); });
    expectNotes(thesis.get(), kNotesOfStyle, "the change to a style of notes");
    // Its two steps: the formatting, and the moving of the citations into notes before it.
    Writer::UndoStack& steps = thesis->content().undoStack();
    bench.time("thesis: undo the change of style", Thesis::kCitations, 2000, [&] {
        steps.undo();
        steps.undo();
    });
    expectNotes(thesis.get(), Thesis::kOwnNotes, "the undo");
    bench.time("thesis: redo it", Thesis::kCitations, 2000, [&] {
        steps.redo();
        steps.redo();
    });
    expectNotes(thesis.get(), kNotesOfStyle, "the redo");
    bench.timeMedian("thesis: Update, Chicago 17th Footnote", Thesis::kCitations, 2000, 3, update);
    bench.time("thesis: save, with 1,560 notes", Thesis::kCitations, 1000, [&] { thesis->Save(); });
    processor.close(*thesis);
    bench.time("thesis: reopen, with 1,560 notes", Thesis::kCitations, 1000,
               [&] { thesis = processor.open(file); });
    expectNotes(thesis.get(), kNotesOfStyle, "the reopening");
    processor.close(*thesis);
    thesis = measureThesisWindow(bench, host, desk, server, file);
    // For a look at it, in the window or in another word processor.
    if (const QString kept = qEnvironmentVariable("QM_BENCH_THESIS"); !kept.isEmpty()) {
        QFile::remove(kept);
        QFile::copy(file.qstring(), kept);
    }
    bench.time("thesis: style back to APA 6th", Thesis::kCitations, 2000, [&] { choose("APA 6th"); });
    expectNotes(thesis.get(), Thesis::kOwnNotes, "the change back");
    processor.close(*thesis);
}

// The parts of the file as saved, which a save at another time writes with the same bytes.
std::map<std::string, std::string> savedParts(Writer::OpenDocument& document, const CPath& file)
{
    document.file().save(file);
    CZipReader archive;
    archive.Open(file);
    std::map<std::string, std::string> parts;
    for (const std::string& name : archive.EntryNames())
        parts[name] = archive.ReadEntry(name).value_or("");
    return parts;
}

// A session of changes of style in the thesis: the memory that its undo steps hold, and the bytes that it
// saves as each undo and redo leads back to a point of it, against those saved there.
void measureUndoSteps(Bench& bench, Writer::AddInHost& host, WT::IServer& server)
{
    constexpr int kChanges = 20;
    Writer::WordProcessor& processor = host.processor();
    const CPath file = Thesis::Write(
        processor, [&](int record) { return citationOf(server, record); }, kRecords, bench.folder());
    const Writer::OpenDocumentPtr thesis = processor.open(file);
    const auto choose = [&](const char* style) { runAndSettle(host, [&] { host.chooseStyle(style); }); };
    {
        const WT::DocumentPtr document = WT::IDocument::GetActiveDocument();
        WT::LayoutSpec layout = document->settings().GetLayoutSpec();
        layout.Style = L"APA 6th";
        layout.HyperlinksEnabled = true;
        document->settings().UpdateLayoutSpec(layout);
    }
    runAndSettle(host, [&] { host.runMacro("QMFormatBibliography"); });
    Writer::UndoStack& steps = thesis->content().undoStack();
    steps.clear();

    const CPath copy = bench.folder() / "saved.docx";
    std::vector<std::map<std::string, std::string>> saved{savedParts(*thesis, copy)};
    std::vector<double> grown;
    for (int change = 0; change < kChanges; ++change) {
        const double before = HeapMegabytes();
        choose(change % 2 ? "APA 6th" : "Numbered");
        grown.push_back(HeapMegabytes() - before);
        saved.push_back(savedParts(*thesis, copy));
    }
    // The first of each style makes what the document holds grow too.
    std::ranges::sort(grown);
    bench.report("thesis: memory that a change of style takes, median", Thesis::kCitations,
                 grown[kChanges / 2], 0, "MB");

    // As many as the stack keeps.
    int point = kChanges;
    int differs = 0;
    for (; steps.canUndo(); --point) {
        steps.undo();
        differs += savedParts(*thesis, copy) != saved[point - 1];
    }
    const int kept = kChanges - point;
    while (steps.canRedo()) {
        steps.redo();
        differs += savedParts(*thesis, copy) != saved[++point];
    }
    bench.report("thesis: undos and redos that save other parts than were saved there", 2 * kept, differs, 0,
                 "");
    bench.report("thesis: changes of style that can be undone", kChanges, kept, 0, "");
    const double before = HeapMegabytes();
    steps.clear();
    const double held = before - HeapMegabytes();
    bench.report("thesis: memory that the undo step of a change of style holds", Thesis::kCitations,
                 held / kept, 0, "MB");
    bench.report("thesis: memory that the undo steps of the changes of style hold", kChanges, held, 0, "MB");
    processor.close(*thesis);
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const QApplication application(argc, argv);
    const CPath library = bench.folder() / "Sample.qmk";
    const CPath paper = bench.folder() / "paper.docx", formatted = bench.folder() / "out.docx";
    std::ignore = CreateSampleLibrary(library, kRecords)->Close();

    QProcess desktop;
    desktop.start(GetAppURL(), {library.qstring()});
    const CBasePtr<WT::IServer> server = CreateServer_QM();
    waitUntilServing(*server);

    const auto processor = CreateInstance<Writer::WordProcessor>();
    const std::string_view alone = argc > 1 ? argv[1] : "";
    if (alone == "find") {
        Writer::AddInHost host(*processor);
        host.start(host.installedAddIn());
        measureFinding(bench, "author and year", L"Anan 1997");
        measureFinding(bench, "a very common word", L"cell");
        host.stop();
        desktop.kill();
        desktop.waitForFinished();
        return bench.exitCode();
    }
    if (alone == "thesis" || alone == "undo") {
        Writer::AddInHost host(*processor);
        host.start(host.installedAddIn());
        (alone == "thesis" ? measureThesis : measureUndoSteps)(bench, host, *server);
        host.stop();
        desktop.kill();
        desktop.waitForFinished();
        return bench.exitCode();
    }
    writePaper(*processor, *server, paper);
    const auto formatPaper = [&](const QString& hostVersion) {
        if (QProcess::execute(Platform::Folders::programs() + "/qmwrite",
                              {paper.qstring(), "--host-version", hostVersion, "--run",
                               "QMFormatBibliography", "--save-as", formatted.qstring()}))
            throw std::runtime_error("The paper was not formatted.");
    };
    const double primary = MedianMillisecondsOf(3, [&] { formatPaper("16"); });
    bench.report("qmwrite --run QMFormatBibliography", kCitations, primary, 1000, "ms");
    // Its settings come from the relay program, which starts with it.
    bench.timeMedian("qmwrite --run QMFormatBibliography, Word 2008 build", kCitations, 1.2 * primary, 3,
                     [&] { formatPaper("12"); });

    Writer::AddInHost host(*processor);
    host.start(host.installedAddIn());
    processor->open(formatted);
    measureEditing(bench, host, *server);
    measureFinding(bench, "author and year", L"Anan 1997");
    measureFinding(bench, "a very common word", L"cell");
    measureOnline(bench, host);
    WT::IServer::CreateInstance = CreateServer_QM;
    measureThesis(bench, host, *server);
    measureUndoSteps(bench, host, *server);

    host.stop();
    desktop.kill();
    desktop.waitForFinished();
    return bench.exitCode();
}
