// usage: make_sample SOURCE_FOLDER OUTPUT_FOLDER
//
// Makes the sample that ships with Quillmark from its readable sources: "Sample Library.qmkx", a compressed
// library of the references in "Sample Library.ris" with the PDFs made from attachments/*.txt, and
// paper.docx, the text of paper.txt with its temporary citations.

#include "foundation/failure/StatusError.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CTemporaryFolder.h"
#include "foundation/text/QtText.h"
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

// The folder that the links of "Sample Library.ris" name: attached-doc://sample/NAME.pdf
constexpr auto kAttachmentFolder = "PDF/sample";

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

void makeLibrary(const CPath& sources, const CPath& archive)
{
    if (!BindEngine(EngineBundlePath()))
        throw StatusError(Status::CannotInitialize);
    const CTemporaryFolder folder;
    CBasePtr<OVServices::IDatabase> library;
    ThrowOnError(GetDatabaseService()->CreateDatabase((folder / L"Sample Library.qmk").utf8(), library));

    const CPath attachments = CPath(library->GetDataFolder()) / kAttachmentFolder;
    if (!CDir::create(attachments))
        throw std::runtime_error("can't make " + attachments.utf8());
    for (const QFileInfo& text :
         QDir((sources / L"attachments").qstring()).entryInfoList({"*.txt"}, QDir::Files))
        writePdf(text.filePath(), attachments / CPath(text.completeBaseName() + ".pdf"));

    IImportExtension::Result imported;
    ThrowOnError(
        GetImportExtension()->ImportFile({ImportOption::Ris, (sources / L"Sample Library.ris").utf8()},
                                         *library, DuplicateHandling::ImportAll, nullptr, imported));
    // As File > Compressed Library packs a whole library.
    ThrowOnError(library->Flush());
    CZipWriter writer;
    if (!writer.AddFileOrFolder(library->GetDataFolder()) || !writer.Save(archive))
        throw std::runtime_error("can't write " + archive.utf8());
    ThrowOnError(library->Close());
}

// Each line is a paragraph, and the first is the title.
void makePaper(const CPath& source, const CPath& target)
{
    std::wstring text = Common::UTF8ToWide(CFileUtils::read(source).value());
    while (!text.empty() && text.back() == L'\n')
        text.pop_back();
    std::ranges::replace(text, L'\n', L'\r');

    const std::unique_ptr<Writer::DocxFile> file = Writer::DocxFile::blank();
    Writer::Story& story = file->document().mainText();
    ReplaceText(story, Writer::Span::at(story.length() - 1), text);
    if (const Writer::Style* title = file->document().styles().named(L"Title"))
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
        makeLibrary(sources, output / L"Sample Library.qmkx");
        makePaper(sources / L"paper.txt", output / L"paper.docx");
        return 0;
    } catch (const std::exception& exception) {
        std::cerr << "make_sample: " << exception.what() << '\n';
        return 1;
    }
}
