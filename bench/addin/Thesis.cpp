/*
 * Composes a long sample thesis in memory first and turns it into a saved document second. Writing
 * builds the whole text and records, by character position, where a heading style, a figure or a
 * footnote belongs. Write then sets that text in a blank document in one go and applies the
 * recorded additions from the end. The positions count from the start of the text, so the text has
 * to be the document's whole content when they are applied.
 */
#include "Thesis.h"

#include "citation/UnformattedSpec.h"
#include "support/SampleData.h"
#include "writer/docx/DocxFile.h"
#include "writer/objects/WordProcessor.h"

#include <QImage>
#include <QPainter>

#include <random>

namespace Thesis {
namespace {

constexpr int kChapters = 10;
constexpr int kWordsInParagraph = 100;
constexpr int kVocabulary = 5'000;
constexpr int kCitingOwnNotes = 2;

// What is added once the text stands, at a place of it.
struct Addition {
    enum class Kind { Heading, Figure, Note } kind;
    int position;
    // Filled for a Note; a heading's words are already in the running text.
    std::wstring text;
};

// Call write() once, before text() and additions(), as it appends to what both return. The Resolve
// is held by reference and has to outlive this object.
class Writing {
public:
    Writing(const Resolve& resolve, int records) : m_resolve(resolve), m_records(records) {}

    std::wstring words(int count)
    {
        std::wstring text;
        while (count-- > 0) {
            // The inner draw sets a ceiling for the outer one, so low word numbers come up far
            // more often than high ones.
            text += SampleWord(m_random() % (1 + m_random() % kVocabulary));
            // count is already lowered here, so it is 0 at the last word, which gets no space
            // after it.
            text += count ? L" " : L"";
        }
        return text;
    }

    // Spread over the library, each work the same record in every run.
    WT::Citation work(int index) { return m_resolve(1 + index * (m_records / kWorks)); }

    // Index 19 meets both conditions: 19 * 7,919 % 400 gives work 61, work 272 joins it, and the
    // first of the two gets pages 29-31.
    std::wstring citation(int index)
    {
        // 7,919 is prime to 400, so the first 400 citations cite every work once.
        std::vector<WT::Citation> cited = {work(index * 7'919 % kWorks)};
        if (index % 10 == 9)
            cited.push_back(work((index * 7'919 + 211) % kWorks));
        if (index % 3 == 1)
            cited.front().Pages =
                std::to_wstring(10 + index % 290) + L"-" + std::to_wstring(12 + index % 290);
        return WT::MakeUnformatted(cited);
    }

    void write()
    {
        // 1,500 / 10 gives 150 paragraphs to a chapter, so headings come at index 0, 150, 300 and
        // figures at 75, 225, 375.
        const int inChapter = kCitations / kChapters;
        for (int index = 0; index < kCitations; ++index) {
            if (index % inChapter == 0) {
                m_additions.push_back({Addition::Kind::Heading, int(m_text.size()), {}});
                m_text += L"Chapter " + std::to_wstring(index / inChapter + 1) + L": " + words(5) + L"\r";
            }
            if (index % inChapter == inChapter / 2) {
                m_additions.push_back({Addition::Kind::Figure, int(m_text.size()), {}});
                // An empty paragraph, for the picture to go into.
                m_text += L"\r";
            }
            const std::wstring paragraph = words(kWordsInParagraph);
            // The second substr begins with the space found here, so the citation stands between
            // two spaces.
            const std::size_t cut = paragraph.find(L' ', paragraph.size() * 2 / 3);
            m_text += paragraph.substr(0, cut) + L' ' + citation(index) + paragraph.substr(cut) + L'.';
            // 1,500 / 60 is 25, so notes fall at index 7, 32, 57 and on to 1,482.
            if (index % (kCitations / kOwnNotes) == 7) {
                const int note = int(m_additions.size());
                std::wstring text = L"See also " + words(12) + L".";
                if (note % (kOwnNotes / kCitingOwnNotes) == 1)
                    text = L"As shown by " + citation(kCitations + note) + L", " + words(8) + L".";
                // Taken after the full stop and before the paragraph's end, so that the reference
                // mark follows the sentence.
                m_additions.push_back({Addition::Kind::Note, int(m_text.size()), text});
            }
            m_text += L"\r";
        }
    }

    const std::wstring& text() const { return m_text; }
    const std::vector<Addition>& additions() const { return m_additions; }

private:
    const Resolve& m_resolve;
    const int m_records;
    // Left at its default seed, which makes the text repeat from run to run.
    std::minstd_rand m_random;
    std::wstring m_text;
    std::vector<Addition> m_additions;
};

CPath writeFigure(const CPath& folder)
{
    QImage image(480, 320, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int bar = 0; bar < 12; ++bar)
        painter.fillRect(20 + bar * 38, 300 - 20 * (1 + bar * 7 % 13), 30, 20 * (1 + bar * 7 % 13),
                         Qt::darkBlue);
    // The painter has to let go of the image before it is saved.
    painter.end();
    const CPath file = folder / "figure.png";
    image.save(file.qstring(), "PNG");
    return file;
}

Word::RangePtr at(const Word::DocumentPtr& document, int position)
{
    Word::RangePtr range = document->Content();
    range->SetRange(position, position);
    return range;
}

} // namespace

CPath Write(Writer::WordProcessor& processor, const Resolve& resolve, int records, const CPath& folder)
{
    Writing writing(resolve, records);
    writing.write();
    const Writer::OpenDocumentPtr thesis = processor.addUntitled(Writer::DocxFile::blank());
    const Word::DocumentPtr document = thesis.get();
    document->Content()->SetText(writing.text());

    const CPath figure = writeFigure(folder);
    const Word::StylePtr heading = document->Styles()->Item(L"heading 1");
    // From the last, so that the places of those before stay where they were.
    const std::vector<Addition>& additions = writing.additions();
    // write() lists the additions by rising position, and this walk depends on that order.
    for (auto addition = additions.rbegin(); addition != additions.rend(); ++addition) {
        const Word::RangePtr range = at(document, addition->position);
        switch (addition->kind) {
        case Addition::Kind::Heading: range->Paragraphs()->First()->SetStyle(heading); break;
        case Addition::Kind::Figure:
            range->InlineShapes()->AddPicture(figure.wide());
            at(document, addition->position)->InsertCaption(Word::CaptionLabel::Figure);
            break;
        case Addition::Kind::Note: document->Footnotes()->Add(range)->Range()->SetText(addition->text); break;
        }
    }
    const CPath file = folder / "thesis.docx";
    thesis->file().save(file);
    processor.close(*thesis);
    return file;
}

} // namespace Thesis
