/*
 * Opens a PDF with Poppler and gives its DOIs and its text, page by page, as lines fit for
 * searching. DOIs are sought in the metadata first and on the first page only if that has none.
 * Both public readers run inside Guard, which turns what is thrown into a Status.
 */
#include "engine/pdf/PdfFile.h"

#include "engine/core/Guard.h"
#include "engine/pdf/DoiScan.h"
#include "foundation/pdf/PopplerPage.h"

#include <QRegularExpression>
#include <poppler-qt6.h>

namespace Engine {

namespace {

constexpr auto kAnyCase = QRegularExpression::CaseInsensitiveOption;

// In Poppler's reading order, which Page::text doesn't offer. Ligatures are spelled out.
QString textOf(const Poppler::Page& page)
{
    QString text;
    for (const auto& word : page.textList()) {
        text += word->text();
        if (!word->nextWord())
            text += '\n';
        else if (word->hasSpaceAfter())
            text += ' ';
    }
    return text.normalized(QString::NormalizationForm_KC);
}

// So that a word or phrase is found wherever its line was broken.
std::string asOneLine(QString text)
{
    // Joins a word only between two lower-case letters: "exam-" and "ple" become "example", while
    // "Smith-" and "Jones" keep the hyphen. It has to run before simplified(), which turns the
    // line ends it looks for into spaces.
    static const QRegularExpression hyphenation(R"((?<=\p{Ll})[-\x{AD}\x{2010}]\n(?=\p{Ll}))");
    return text.remove(hyphenation).simplified().toStdString();
}

} // namespace

PdfFile::PdfFile(const CPath& path)
{
    // Checked before loading, so that a missing file is told apart from one that Poppler can't
    // read.
    Require(std::filesystem::is_regular_file(path.native()), Status::NotFound);
    QuietPoppler();
    m_document = Poppler::Document::load(path.qstring());
    Require(m_document != nullptr, Status::ConversionError);
    // A document that needs a password does load, but stays locked.
    Require(!m_document->isLocked(), Status::FileAccessDenied);
}

PdfFile::~PdfFile() = default;

Status PdfFile::GetDois(std::vector<std::string>& dois) const
{
    return Guard([&] {
        dois = DoiScan::DoisIn(identifyingMetadata());
        if (dois.empty())
            dois = DoiScan::DoisIn(firstPageBeforeBibliography());
    });
}

Status PdfFile::GetTextItems(std::vector<std::string>& items) const
{
    return Guard([&] {
        // Collected apart from `items`, which is left as it was if a page throws.
        std::vector<std::string> found;
        for (int i = 0; i < m_document->numPages(); ++i) {
            std::vector<std::string> notes;
            // The notes arrive while the page is being prepared, and are kept aside to follow the
            // page's own text. Links are left out, as are notes without contents.
            const auto page = PageWithoutFreeTextNotes(*m_document, i, [&](const Poppler::Annotation& note) {
                if (!note.contents().isEmpty() && note.subType() != Poppler::Annotation::ALink)
                    notes.push_back(asOneLine(note.contents()));
            });
            if (!page)
                continue;
            found.push_back(asOneLine(textOf(*page)));
            found.insert(found.end(), notes.begin(), notes.end());
        }
        items = std::move(found);
    });
}

// Only the entries that name the document itself.
QString PdfFile::identifyingMetadata() const
{
    // "doi" may stand anywhere in a key's name, but "subject" and "keywords" have to be the whole
    // name.
    static const QRegularExpression infoKey("doi|^subject$|^keywords$", kAnyCase);
    QStringList values = DoiScan::IdentifiersInXmp(m_document->metadata());
    for (const QString& key : m_document->infoKeys().filter(infoKey))
        values += m_document->info(key);
    // The space ends a DOI at the end of its value; without it, the next value would run on into
    // it.
    return values.join(' ');
}

QString PdfFile::firstPageBeforeBibliography() const
{
    const auto page = m_document->numPages() > 0 ? PageWithoutFreeTextNotes(*m_document, 0) : nullptr;
    return DoiScan::BeforeBibliography(page ? textOf(*page) : QString());
}

} // namespace Engine
