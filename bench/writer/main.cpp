// The document host, with a document of 300 pages and 1,000 citations.

#include "support/Bench.h"
#include "support/SampleData.h"
#include "writer/window/Desk.h"
#include "writer/window/DocumentWindow.h"
#include "writer/window/StoryView.h"

#include <QKeyEvent>

#include <random>

using namespace Writer;

namespace {

constexpr int kCitations = 1000;
constexpr int kParagraphsForEachCitation = 2;
constexpr int kWordsInParagraph = 75; // 150,000 words, at 500 to the page.
constexpr int kWordsInCitationData = 220;
constexpr int kVocabulary = 5000;

std::wstring words(int count)
{
    // The engine is static and starts from its default seed, so one sequence of numbers runs on
    // through all calls and starts over alike with the next run.
    static std::minstd_rand random;
    std::wstring text;
    // The inner draw picks a bound from 1 to 5,000 and the outer an index below it, so low indexes
    // come up far more often than high ones: a bound of 10 leaves only 0 to 9. A space follows the
    // last word too.
    while (count-- > 0)
        text += SampleWord(random() % (1 + random() % kVocabulary)) + L' ';
    return text;
}

Word::RangePtr endOf(const Word::DocumentPtr& document)
{
    const Word::RangePtr end = document->Content();
    end->Collapse(Word::CollapseDirection::End);
    return end;
}

void writeThesis(const Word::DocumentPtr& document)
{
    for (int citation = 0; citation < kCitations; ++citation) {
        for (int paragraph = 0; paragraph < kParagraphsForEachCitation; ++paragraph) {
            // The leading mark opens a new paragraph, so the Last() below finds the one just
            // written.
            endOf(document)->SetText(L"\r" + words(kWordsInParagraph));
            const Word::RangePtr stressed = document->Content()->Paragraphs()->Last()->Range();
            // 75 words with a space after each are at least 75 characters, so characters 40 to 60
            // lie inside the paragraph.
            stressed->SetRange(stressed->Start() + 40, stressed->Start() + 60);
            stressed->Font()->SetItalic(true);
        }
        // The field goes in as a quotation with its visible text, and then its code is replaced by
        // the long one that carries the citation data.
        const Word::FieldPtr field =
            document->Fields()->Add(endOf(document), Word::FieldType::Quote, L"\"(Author, 2000)\"");
        field->Code()->SetText(L" ADDIN QM.CITE <Quillmark><Cite>" + words(kWordsInCitationData) +
                               L"</Cite></Quillmark>");
    }
}

// The custom record gathers the changes to all fields into one undo step, which is why main can
// take them back with a single undo().
void rewriteCitations(WordProcessor& processor, const Word::DocumentPtr& document)
{
    processor.SetScreenUpdating(false);
    processor.StartCustomRecord(L"Format");
    for (const Word::FieldPtr& field : document->Fields()->Items()) {
        field->Result()->SetText(std::to_wstring(field->Index()));
        field->Result()->Font()->SetSuperscript(true);
        // The added space makes every code differ from what was saved, so the save timed
        // afterwards has every citation to deal with.
        field->Code()->SetText(field->Code()->Text() + L' ');
    }
    processor.EndCustomRecord();
    processor.SetScreenUpdating(true);
}

} // namespace

// The measurements share one document and build on each other: the rewriting has to come before
// the save and the undo that are named for it.
int main(int argc, char** argv)
{
    Bench bench;
    const QApplication application(argc, argv);
    const CPath file = bench.folder() / "thesis.docx";
    const auto processor = CreateInstance<WordProcessor>();
    // The document is built, saved and closed before the host and the desk exist, so the first
    // measurement starts from the file.
    writeThesis(processor->Documents()->Add());
    processor->active()->saveAs(file);
    processor->close(*processor->active());

    AddInHost host(*processor);
    Desk desk(host);
    OpenDocumentPtr document;
    bench.time("open, to the painted window", kCitations, 500, [&] {
        document = processor->open(file);
        desk.windowOf(*document)->grab();
    });

    StoryView& view = desk.windowOf(*document)->mainView();
    // This lies 60 characters past field 500 of 1,000, in the text after it, so about half of the
    // document follows the typing.
    const int middle = document->Fields()->Item(kCitations / 2)->Result()->End() + 60;
    processor->Selection()->SetRange(middle, middle);
    // Events left over from moving the selection are handled here, or the first keystroke would be
    // charged for them.
    QCoreApplication::processEvents();
    bench.timeMedian("keystroke, to the painted text", kCitations, 16, 101, [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, {}, "x");
        QCoreApplication::sendEvent(&view, &key);
        QCoreApplication::processEvents();
    });

    bench.timeMedian("walk all fields, reading their codes", kCitations, Bench::kNoTarget, 5, [&] {
        for (Word::FieldPtr field = document->Fields()->First(); field; field = field->Next())
            field->Code()->Text();
    });
    bench.time("rewrite all citations", kCitations, Bench::kNoTarget,
               [&] { rewriteCitations(*processor, document.get()); });
    bench.timeMedian("save, with every citation changed", kCitations, 300, 3, [&] { document->Save(); });
    bench.time("undo the rewriting", kCitations, Bench::kNoTarget,
               [&] { document->content().undoStack().undo(); });
    // Each step of the add-in looks at every saved document, whether or not it changes it.
    document->Save();
    bench.timeMedian("a step of the add-in that changes nothing, saved", kCitations, 1, 11, [&] {
        processor->StartCustomRecord(L"Update");
        processor->EndCustomRecord();
    });
    return bench.exitCode();
}
