#include "engine/pdf/PdfFile.h"

#include "engine/core/Guard.h"
#include "engine/pdf/DoiScan.h"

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

// A page whose text Poppler can read: without its free-text notes, whose text Poppler may lay out for ever
// when they have no appearance of their own (one a point wide, whose text holds a control character). The
// texts of its notes are read before, into `notes` when it is given. The document loses those notes.
std::unique_ptr<Poppler::Page> pageOfText(const Poppler::Document& document, int index,
                                          std::vector<QString>* notes = nullptr)
{
    std::unique_ptr<Poppler::Page> page = document.page(index);
    if (!page)
        return page;
    for (std::unique_ptr<Poppler::Annotation>& annotation : page->annotations()) {
        if (notes && !annotation->contents().isEmpty() && annotation->subType() != Poppler::Annotation::ALink)
            notes->push_back(annotation->contents());
        if (annotation->subType() == Poppler::Annotation::AText &&
            static_cast<const Poppler::TextAnnotation&>(*annotation).textType() ==
                Poppler::TextAnnotation::InPlace)
            page->removeAnnotation(annotation.release());
    }
    return page;
}

// So that a word or phrase is found wherever its line was broken.
std::string asOneLine(QString text)
{
    static const QRegularExpression hyphenation(R"((?<=\p{Ll})[-\x{AD}\x{2010}]\n(?=\p{Ll}))");
    return text.remove(hyphenation).simplified().toStdString();
}

} // namespace

PdfFile::PdfFile(const CPath& path)
{
    Require(std::filesystem::is_regular_file(path.native()), Status::NotFound);
    m_document = Poppler::Document::load(path.qstring());
    Require(m_document != nullptr, Status::ConversionError);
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
        std::vector<std::string> found;
        for (int i = 0; i < m_document->numPages(); ++i) {
            std::vector<QString> notes;
            const auto page = pageOfText(*m_document, i, &notes);
            if (!page)
                continue;
            found.push_back(asOneLine(textOf(*page)));
            for (const QString& note : notes)
                found.push_back(asOneLine(note));
        }
        items = std::move(found);
    });
}

// Only the entries that name the document itself.
QString PdfFile::identifyingMetadata() const
{
    static const QRegularExpression infoKey("doi|^subject$|^keywords$", kAnyCase);
    QStringList values = DoiScan::IdentifiersInXmp(m_document->metadata());
    for (const QString& key : m_document->infoKeys().filter(infoKey))
        values += m_document->info(key);
    return values.join(' ');
}

QString PdfFile::firstPageBeforeBibliography() const
{
    const auto page = m_document->numPages() > 0 ? pageOfText(*m_document, 0) : nullptr;
    return DoiScan::BeforeBibliography(page ? textOf(*page) : QString());
}

} // namespace Engine
