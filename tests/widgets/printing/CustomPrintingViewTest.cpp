/*
 * Prints documents through CustomPrintingView in two ways, onto a Qt paint device and into a PDF
 * file that the view writes itself, and holds both to the same expectations. The results are
 * judged from outside: pdftotext, pdftoppm, pdffonts and pdfinfo read the files, so these tools
 * must be on the path. The helpers build on one another, from printing into a temporary folder to
 * running a tool and reducing its output to a string or to images. The last test goes through a
 * QPrinter instead and checks which existing files a print refuses to replace.
 */
#include "widgets/printing/CustomPrintingView.h"

#include "foundation/files/OpenLibraryFiles.h"
#include "foundation/streams/PrintStream.h"
#include "support/AlertScript.h"
#include "support/TemporaryFolder.h"

#include <QDir>
#include <QImage>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

namespace {

// QPageLayout counts in points unless told otherwise, so adding 72 to the empty margins gives one
// inch on each side.
const QPageLayout kPaper(QPageSize::A4, QPageLayout::Portrait, QMarginsF() + 72);

// By the device's own engine, or into a file of our own.
enum class Way { Device, File };

// The two ways write under different names, so one folder can hold both results for a comparison.
CPath printTo(const TemporaryFolder& folder, const CustomPrintingView& view, Way way)
{
    const CPath file = folder / (way == Way::Device ? "device.pdf" : "file.pdf");
    if (way == Way::Device) {
        QPdfWriter pdf(file.qstring());
        pdf.setPageLayout(kPaper);
        EXPECT_TRUE(view.print(pdf));
    } else {
        // With no ranges given, all the pages are printed; the numbering test expects both of its
        // pages this way too.
        EXPECT_TRUE(view.printToPdf(file, kPaper, "Title", {}));
    }
    return file;
}

// Waits for the program to end and returns its standard output. A program that can't be started
// fails the expectation and gives an empty result.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished());
    return process.readAll();
}

// The words on the pages, with a bar after each page.
std::string wordsOf(const CPath& file)
{
    // pdftotext ends each page with a form feed. It has to be replaced first, since simplified()
    // counts it as white space and would lose the page ends. Two pages "one" and "two" become "one
    // | two |".
    return run("pdftotext", {"-layout", file.qstring(), "-"}).replace('\f', " | ").simplified().toStdString();
}

// The folder lives until the words have been read, so the caller gets a string and no file to look
// after.
std::string printed(const CustomPrintingView& view, Way way = Way::Device)
{
    const TemporaryFolder folder;
    return wordsOf(printTo(folder, view, way));
}

// The pages as grey images.
std::vector<QImage> pagesOf(const CPath& file, int dpi)
{
    // The images are loaded into memory before this folder goes out of scope at the return.
    const TemporaryFolder folder;
    run("pdftoppm", {"-r", QString::number(dpi), "-gray", file.qstring(), (folder / "page").qstring()});
    std::vector<QImage> pages;
    const QDir images(folder.path().qstring());
    for (const QString& name : images.entryList(QDir::Files, QDir::Name)) // Their numbers have equal widths.
        pages.push_back(QImage(images.filePath(name)).convertToFormat(QImage::Format_Grayscale8));
    return pages;
}

// The share of the pixels that differ by more than a quarter of black.
double differenceOf(const QImage& one, const QImage& other)
{
    // Images of different sizes can't be compared pixel by pixel, so they count as wholly
    // different. This also keeps the loops below within both images.
    if (one.size() != other.size())
        return 1;
    int differing = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            differing += std::abs(qGray(one.pixel(x, y)) - qGray(other.pixel(x, y))) > 64;
    return static_cast<double>(differing) / (one.width() * one.height());
}

// Every other paragraph indented, and a page break before the 150th.
void writeParagraphs(PrintStream::IStream& stream, QString* text = nullptr)
{
    // Odd paragraphs get an indent of 3000 and even ones 0. Each holds its word 40 times, with a
    // space after each, so the gathered text reads on from one paragraph to the next without the
    // '\r' and '\f' that end them.
    for (int number = 1; number <= 300; ++number) {
        stream.SetParagraph({.leftIndent = number % 2 * 3000});
        const QString paragraph = QString("word%1 ").arg(number).repeated(40);
        stream.Write((paragraph + (number == 149 ? '\f' : '\r')).toStdWString());
        if (text)
            *text += paragraph;
    }
}

TEST(Printing, NumbersThePagesInTheirMargins)
{
    QTextDocument document;
    document.setHtml("<p>one</p><p style='page-break-before:always'>two</p>");
    CustomPrintingView view(document);
    view.leftHeader = "Head";
    view.rightFooter = "p##PAGE## ##PAGE##";
    view.pageStart = 5;
    view.suppressFirst = true;
    // The first page counts as 5 but shows neither header nor footer, so the second shows p6. Only
    // the first ##PAGE## of a text is replaced; the second stays as it was typed.
    EXPECT_EQ(printed(view), "one | Head two p6 ##PAGE## |");
    EXPECT_EQ(printed(view, Way::File), "one | Head two p6 ##PAGE## |");
}

TEST(Printing, ATextPrintedWhileItIsWrittenLosesNoWordAndIsNeverHeldWhole)
{
    for (const Way way : {Way::Device, Way::File}) {
        QTextDocument document;
        CustomPrintingView view(document);
        QString text;
        // The text is gathered while the view prints, so it is complete only after the call to
        // printed() below.
        view.writeText = [&](PrintStream::IStream& stream) { writeParagraphs(stream, &text); };

        QString pages = QString::fromStdString(printed(view, way));
        EXPECT_TRUE(pages.contains("word149 | word150"));
        // Taking out " |" joins the pages again, so "word149 | word150" becomes "word149 word150".
        // The text's last space has no counterpart in the simplified output, hence the trimming.
        EXPECT_TRUE(pages.remove(" |") == text.trimmed());
        // The text has 91,680 characters, so the document must end up with fewer than 30,560:
        // paragraphs already printed can't all have stayed in it.
        EXPECT_LT(document.characterCount(), text.size() / 3);
    }
}

// Our own file shows what the device's engine shows, in embedded fonts whose characters can be searched.
TEST(Printing, AFileOfOurOwnLooksAsTheDevicePrintsIt)
{
    const struct {
        const wchar_t* text;
        std::uint16_t face = Face::Plain;
        const wchar_t* font = L"";
        std::uint16_t size = 0;
    } runs[] = {{L"Smith, J. (2020). "},
                {L"Offices of the fjord", Face::Italic},
                {L": "},
                {L"fluffy", Face::Bold},
                {L" "},
                {L"waffles", Face::Underline},
                {L" 101–8, x"},
                {L"2", Face::Superscript},
                {L" H"},
                {L"2", Face::Subscript},
                {L"O, "},
                {L"Small Caps", Face::SmallCaps},
                {L", Ελληνικά, Müller, “quoted” "},
                {L"in a serif", Face::Plain, L"serif", 14},
                {L" (ok)\r"}};
    QTextDocument document;
    CustomPrintingView view(document);
    view.leftHeader = "(Library)";
    view.rightHeader = "Page: ##PAGE##";
    view.writeText = [&](PrintStream::IStream& stream) {
        // The negative first-line indent cancels the left one, so each paragraph's first line
        // starts at the margin and the others hang 600 further in.
        stream.SetParagraph({.leftIndent = 600, .firstLineIndent = -600});
        for (int number = 0; number < 120; ++number) {
            for (const auto& run : runs) {
                stream.SetFont({.face = run.face, .size = run.size, .font = FontName(run.font)});
                stream.Write(run.text);
            }
        }
    };
    const TemporaryFolder folder;
    const CPath device = printTo(folder, view, Way::Device), ours = printTo(folder, view, Way::File);

    EXPECT_EQ(wordsOf(ours), wordsOf(device));
    // The text read back differs from the text written: the ligature in "waffles" comes out as one
    // character, small caps as capitals, and raised or lowered digits as plain ones.
    EXPECT_TRUE(QString::fromStdString(wordsOf(ours)).contains("waﬄes 101–8, x2 H2O, SMALL CAPS, Ελληνικά"));
    // Setting KEEPPDF to any value keeps both files for a look by eye. QFile::copy doesn't
    // overwrite, so copies from an earlier run must be deleted first.
    if (qEnvironmentVariableIsSet("KEEPPDF")) {
        QFile::copy(ours.qstring(), "/tmp/speed-print-t-own.pdf");
        QFile::copy(device.qstring(), "/tmp/speed-print-t-qt.pdf");
    }
    const auto devicePages = pagesOf(device, 100), ourPages = pagesOf(ours, 100);
    // Both assertions must hold before the loop: the first so that there is enough to compare, the
    // second because one index serves both vectors.
    ASSERT_GT(ourPages.size(), 3U);
    ASSERT_EQ(ourPages.size(), devicePages.size());
    // At 100 dpi an A4 page has about 827 by 1169 pixels, so a limit of 0.001 lets fewer than
    // about 970 of them differ.
    for (std::size_t page = 0; page < ourPages.size(); ++page)
        EXPECT_LT(differenceOf(ourPages[page], devicePages[page]), 0.001) << "page " << page + 1;

    const QString fonts = run("pdffonts", {ours.qstring()});
    EXPECT_TRUE(fonts.contains("DejaVuSans-Bold")) << fonts.toStdString();
    // pdffonts begins with two lines of headings, which are skipped. The three columns matched say
    // that a font is embedded, is a subset and has a map to Unicode, which searching needs.
    for (const QString& font : fonts.split('\n').mid(2, -1))
        if (!font.isEmpty())
            EXPECT_TRUE(font.contains(QRegularExpression(" yes +yes +yes "))) << font.toStdString();
}

TEST(Printing, AFileOfOurOwnHasOnlyThePagesAskedForAndIsNotLeftHalfWritten)
{
    QTextDocument document;
    CustomPrintingView view(document);
    view.writeText = [&](PrintStream::IStream& stream) { writeParagraphs(stream); };
    const TemporaryFolder folder;
    QPageRanges ranges;
    ranges.addRange(2, 2);
    ASSERT_TRUE(view.printToPdf(folder / "two.pdf", kPaper, "Two", ranges));
    EXPECT_TRUE(QString::fromStdString(wordsOf(folder / "two.pdf")).startsWith("word"));
    // Only the number of pages matters here, so a very low resolution will do.
    EXPECT_EQ(pagesOf(folder / "two.pdf", 10).size(), 1U);
    EXPECT_TRUE(run("pdfinfo", {(folder / "two.pdf").qstring()}).contains("Title:           Two"));

    ranges.clear();
    // The text doesn't reach page 90, so there is nothing to print: the call returns false and
    // leaves no file.
    ranges.addRange(90, 99);
    EXPECT_FALSE(view.printToPdf(folder / "none.pdf", kPaper, "None", ranges));
    EXPECT_FALSE(std::filesystem::exists((folder / "none.pdf").native()));

    // Throws only after all the paragraphs have been written, when printing is well under way. The
    // exception must reach the caller, and the file must still not be there afterwards.
    view.writeText = [&](PrintStream::IStream& stream) {
        writeParagraphs(stream);
        throw std::runtime_error("Given up.");
    };
    EXPECT_THROW(std::ignore = view.printToPdf(folder / "given up.pdf", kPaper, "", {}), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists((folder / "given up.pdf").native()));
}

TEST(Printing, SavedAsPdfOverALibraryThatIsOpenItSaysWhyAndLeavesTheLibrary)
{
    const TemporaryFolder folder;
    const CPath library = folder.write("Thesis.qmk", "library");
    const OpenLibraryFiles open(library.native(), {"Thesis.Data"});
    // The link has a harmless name but leads to the library, so comparing names alone wouldn't
    // find the clash. The alert is expected to name the library, not the link.
    std::filesystem::create_symlink(library.native(), (folder / "Thesis link.pdf").native());
    QTextDocument document("Words to print.");
    const CustomPrintingView view(document);
    AlertScript alerts;
    // As the print dialog sets the printer up for Save as PDF.
    const auto saveAsPdf = [&](const char* name) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName("Thesis Library");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName((folder / name).qstring());
        return view.printAsSetUp(printer, nullptr);
    };
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"Thesis link.pdf",
         L"“Thesis.qmk” is a library that is open, so it can't be replaced. Choose another name."},
        {"Thesis.Data",
         L"“Thesis.Data” belongs to “Thesis.qmk”, a library that is open, so it can't be replaced. "
         L"Choose another name."},
    };
    // Each refusal must give exactly one alert. The texts are taken in each round, so that one
    // case's alert isn't counted in the next.
    for (const auto& [name, told] : cases) {
        EXPECT_FALSE(saveAsPdf(name));
        EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(told)) << name;
    }
    EXPECT_EQ(ContentsOf(library), "library");

    // A name that clashes with nothing prints from the same setup, which shows that the refusals
    // above come from the names.
    EXPECT_TRUE(saveAsPdf("Thesis.pdf"));
    EXPECT_EQ(wordsOf(folder / "Thesis.pdf"), "Words to print. |");
    EXPECT_THAT(alerts.takeTexts(), testing::IsEmpty());
}

} // namespace
