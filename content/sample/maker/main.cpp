// usage: make_sample SOURCE_FOLDER OUTPUT_FOLDER
//
// Makes the sample that ships with Quillmark from its readable sources:
// - PDFs/NAME.pdf, a page of each attachments/NAME.txt;
// - "Sample Library.qmkx", a compressed library of the references of "Sample Library.ris", with the PDFs that
//   its L1 lines name attached;
// - "Sample Library.ris", those references for importing, their L1 lines naming the PDFs beside it, as import
//   reads a relative file link;
// - paper.docx, the text of paper.txt with its temporary citations.

#include "foundation/failure/StatusError.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CTemporaryFolder.h"
#include "foundation/text/QtText.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "foundation/zip/CZipWriter.h"
#include "gateway/Accessors.h"
#include "gateway/EngineBinding.h"
#include "services/IDatabaseService.h"
#include "services/IImportService.h"
#include "writer/docx/DocxFile.h"
#include "writer/model/Editing.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <iostream>

using namespace Quillmark;

namespace {

// Where the library keeps the attached PDFs, and how its links name them.
constexpr auto kAttachmentFolder = "PDF/sample";
constexpr auto kAttachmentLink = "L1  - attached-doc://sample/";
constexpr auto kBesideLink = "L1  - PDFs/";
constexpr std::string_view kLinkTag = "L1  - ";

// The first line is the title, the second the authors; a blank line ends a paragraph, and a short line after
// one is a heading.
QString pageHtml(const QStringList& lines)
{
    QString html =
        "<h2>" + lines.value(0).toHtmlEscaped() + "</h2><p><i>" + lines.value(1).toHtmlEscaped() + "</i></p>";
    for (const QString& line : lines.mid(2)) {
        if (line.isEmpty())
            continue;
        html += line.size() < 40 ? "<h4>" + line.toHtmlEscaped() + "</h4>"
                                 : "<p>" + line.toHtmlEscaped() + "</p>";
    }
    return html;
}

void writePdf(const CPath& source, const CPath& target)
{
    const QStringList lines = ToQString(CFileUtils::read(source).value()).split('\n');
    QPdfWriter writer(target.qstring());
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(25, 25, 25, 25), QPageLayout::Millimeter);
    writer.setTitle(lines.value(0));
    writer.setCreator("Quillmark");
    QTextDocument page;
    page.setDefaultFont(QFont("DejaVu Serif", 11));
    page.setHtml(pageHtml(lines));
    QPainter painter(&writer);
    page.setPageSize(painter.viewport().size());
    page.drawContents(&painter);
    if (!painter.end())
        throw std::runtime_error("can't write " + target.utf8());
}

void makePdfs(const CPath& sources, const CPath& folder)
{
    if (!CDir::create(folder))
        throw std::runtime_error("can't make " + folder.utf8());
    for (const QFileInfo& text :
         QDir((sources / L"attachments").qstring()).entryInfoList({"*.txt"}, QDir::Files))
        writePdf(text.filePath(), folder / CPath(text.completeBaseName() + ".pdf"));
}

// The references with each L1 line's file name behind `link`: a link to the library's copy, or to the PDF
// beside the RIS file.
std::string risWithLinks(const std::string& ris, std::string_view link)
{
    std::string result;
    for (const std::string_view line : Common::Split(ris, '\n')) {
        if (line.starts_with(kLinkTag))
            result.append(link).append(line.substr(kLinkTag.size())).append("\n");
        else
            result.append(line).append("\n");
    }
    return result;
}

void makeLibrary(const std::string& ris, const CPath& pdfs, const CPath& archive)
{
    if (!BindEngine(EngineBundlePath()))
        throw StatusError(Status::CannotInitialize);
    const CTemporaryFolder folder;
    CBasePtr<OVServices::IDatabase> library;
    ThrowOnError(GetDatabaseService()->CreateDatabase((folder / L"Sample Library.qmk").utf8(), library));

    const CPath attachments = CPath(library->GetDataFolder()) / kAttachmentFolder;
    if (!CDir::create(attachments))
        throw std::runtime_error("can't make " + attachments.utf8());
    for (const QFileInfo& pdf : QDir(pdfs.qstring()).entryInfoList(QDir::Files)) {
        if (!CFileUtils::copy(pdf.filePath(), attachments / CPath(pdf.fileName())))
            throw std::runtime_error("can't copy " + pdf.filePath().toStdString());
    }
    const CPath linked = folder / L"Linked.ris";
    if (!CFileUtils::write(linked, risWithLinks(ris, kAttachmentLink)))
        throw std::runtime_error("can't write " + linked.utf8());
    IImportExtension::Result imported;
    ThrowOnError(GetImportExtension()->ImportFile({ImportOption::Ris, linked.utf8()}, *library,
                                                  DuplicateHandling::ImportAll, nullptr, imported));
    // As File > Compressed Library packs a whole library.
    ThrowOnError(library->Flush());
    CZipWriter writer;
    writer.AddFileOrFolder(library->GetDataFolder());
    if (!writer.Save(archive))
        throw std::runtime_error("can't write " + archive.utf8());
    ThrowOnError(library->Close());
}

// Each line is a paragraph, and the first is the title, as a heading.
void makePaper(const CPath& source, const CPath& target)
{
    std::wstring text = Common::UTF8ToWide(CFileUtils::read(source).value());
    while (!text.empty() && text.back() == L'\n')
        text.pop_back();
    std::ranges::replace(text, L'\n', L'\r');

    const std::unique_ptr<Writer::DocxFile> file = Writer::DocxFile::blank();
    Writer::Story& story = file->document().mainText();
    ReplaceText(story, Writer::Span::at(story.length() - 1), text);
    if (const Writer::Style* title = file->document().styles().named(L"heading 1"))
        ApplyStyle(story, Writer::Span::at(0), *title);
    file->save(target);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_sample SOURCE_FOLDER OUTPUT_FOLDER\n";
        return 2;
    }
    // The engine keeps settings and caches: they go to a home of this run's own, and pages are drawn off
    // screen.
    const QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(variable);
    QDir(home.path()).mkdir("run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", home.filePath("run").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);

    const CPath sources = argv[1], output = argv[2];
    try {
        if (!CDir::create(output))
            throw std::runtime_error("can't make " + output.utf8());
        const std::string ris = CFileUtils::read(sources / L"Sample Library.ris").value();
        makePdfs(sources, output / L"PDFs");
        makeLibrary(ris, output / L"PDFs", output / L"Sample Library.qmkx");
        if (!CFileUtils::write(output / L"Sample Library.ris", risWithLinks(ris, kBesideLink)))
            throw std::runtime_error("can't write the references");
        makePaper(sources / L"paper.txt", output / L"paper.docx");
        return 0;
    } catch (const std::exception& exception) {
        std::cerr << "make_sample: " << exception.what() << '\n';
        return 1;
    }
}
