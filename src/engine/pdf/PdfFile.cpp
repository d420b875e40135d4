#include "engine/pdf/PdfFile.h"

#include "engine/core/Guard.h"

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
    static const QRegularExpression hyphenation(R"((?<=\p{Ll})[-\x{AD}\x{2010}]\n(?=\p{Ll}))");
    return text.remove(hyphenation).simplified().toStdString();
}

// Less the punctuation of the sentence around it. Brackets belong to it only in pairs.
QString withoutTrailingPunctuation(QString doi)
{
    const QString closing = ")]>}", opening = "([<{";
    while (true) {
        const QChar last = doi.back();
        const qsizetype bracket = closing.indexOf(last);
        if (bracket < 0 ? !QStringView(u".,;:'\u2019\u201D").contains(last)
                        : doi.count(last) <= doi.count(opening[bracket]))
            return doi;
        doi.chop(1);
    }
}

std::vector<std::string> doisIn(const QString& text)
{
    // The line may be broken after the slash.
    static const QRegularExpression form(R"((?<![0-9.])(10\.[0-9]{4,9}(?:\.[0-9]+)*/)\n?([^\s"]+))");
    QStringList seen;
    std::vector<std::string> dois;
    for (const QRegularExpressionMatch& match : form.globalMatch(text)) {
        const QString doi = withoutTrailingPunctuation(match.captured(1) + match.captured(2));
        if (doi != match.captured(1) && !seen.contains(doi, Qt::CaseInsensitive)) {
            seen += doi;
            dois.push_back(doi.toStdString());
        }
    }
    return dois;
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
        dois = doisIn(identifyingMetadata());
        if (dois.empty())
            dois = doisIn(firstPageBeforeBibliography());
    });
}

Status PdfFile::GetTextItems(std::vector<std::string>& items) const
{
    return Guard([&] {
        std::vector<std::string> found;
        for (int i = 0; i < m_document->numPages(); ++i) {
            const auto page = m_document->page(i);
            if (!page)
                continue;
            found.push_back(asOneLine(textOf(*page)));
            for (const auto& annotation : page->annotations()) {
                if (!annotation->contents().isEmpty() && annotation->subType() != Poppler::Annotation::ALink)
                    found.push_back(asOneLine(annotation->contents()));
            }
        }
        items = std::move(found);
    });
}

// Only the entries that name the document itself: XMP may also list what it cites.
QString PdfFile::identifyingMetadata() const
{
    static const QRegularExpression xmpEntry(
        R"re([<\s]\w+:(?:doi|identifier)\b(?:\s*=\s*["']([^"']*)|[^<>]*>(?:\s*<rdf:[^>]*>)*([^<]*)))re",
        kAnyCase);
    static const QRegularExpression infoKey("doi|^subject$|^keywords$", kAnyCase);

    QStringList values;
    for (const QRegularExpressionMatch& match : xmpEntry.globalMatch(m_document->metadata()))
        values += QString(match.captured(1) + match.captured(2))
                      .replace("&lt;", "<")
                      .replace("&gt;", ">")
                      .replace("&amp;", "&");
    for (const QString& key : m_document->infoKeys().filter(infoKey))
        values += m_document->info(key);
    return values.join(' ');
}

QString PdfFile::firstPageBeforeBibliography() const
{
    static const QRegularExpression heading(
        R"(^\W*(?:[0-9IVX]+\W+)?(?:references?(?: and notes| cited)?|bibliograph(?:y|ie)|literature cited|works cited|literatur)\W*$)",
        kAnyCase | QRegularExpression::MultilineOption);
    const auto page = m_document->numPages() > 0 ? m_document->page(0) : nullptr;
    const QString text = page ? textOf(*page) : QString();
    return text.left(text.indexOf(heading));
}

} // namespace Engine
