// Citing in a long paper, with the real add-in and the real desktop application, against a library of 100,000
// references (or QM_BENCH_REFERENCES). The first figure is a whole run of qmwrite; the others are taken in a
// word processor without windows. Then the same paper is formatted and searched with the online library on
// this machine (tools/online_library, holding the paper's records) as the server.

#include "addin/commands/EntryPoint.h"
#include "addin/commands/format/FormatRequests.h"
#include "addin/dialogs/search/CCitationSearchDlg.h"
#include "addin/document/Fields.h"
#include "addin/link/DesktopApplication.h"
#include "addin/link/WTServer.h"
#include "addin/online/QMWebServer.h"
#include "citation/UnformattedSpec.h"
#include "foundation/text/Utf8.h"
#include "platform/Folders.h"
#include "support/Bench.h"
#include "support/SampleData.h"
#include "web/SitePrefs.h"
#include "writer/docx/DocxFile.h"
#include "writer/host/AddInHost.h"
#include "writer/objects/WordProcessor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

namespace {

const int kRecords = Bench::references();
constexpr int kCitations = 1'000;
constexpr int kCitationsInParagraph = 5;
constexpr int kRecordsApart = 97;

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

// From making the dialog until its rows have been painted.
void measureFinding(Bench& bench, const std::string& name, const std::wstring& query, int records = kRecords)
{
    bench.timeMedian("Find Citations, " + name, records, 200, 5, [&] {
        CCitationSearchDlg dialog(0);
        dialog.setQuery(query);
        QTimer::singleShot(0, &dialog, [&] {
            dialog.repaint();
            dialog.reject();
        });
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
    while (!IsServerRunning() || !server->CanService() || server->GetLibList().empty())
        QThread::msleep(100);

    const auto processor = CreateInstance<Writer::WordProcessor>();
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

    host.stop();
    desktop.kill();
    desktop.waitForFinished();
    return bench.exitCode();
}
