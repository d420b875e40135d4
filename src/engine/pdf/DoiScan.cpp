/*
 * Picks DOIs out of text with regular expressions and narrows down the text in which they are
 * sought. DoisIn is the scanner; IdentifiersInXmp and BeforeBibliography prepare its input, so
 * that the DOIs of cited works are not taken for the document's own. The functions keep no state
 * beyond their compiled expressions.
 */
#include "engine/pdf/DoiScan.h"

#include <QRegularExpression>

namespace Engine::DoiScan {

namespace {

constexpr auto kAnyCase = QRegularExpression::CaseInsensitiveOption;

// Less the punctuation of the sentence around it. Brackets belong to it only in pairs.
QString withoutTrailingPunctuation(QString doi)
{
    const QString closing = ")]>}", opening = "([<{";
    // Ends at the latest at the slash after the prefix, which is no punctuation here, so the text
    // never runs empty. "10.1000/a(b))." loses the full stop, then the second ")" as two close but
    // one opens, and stays "10.1000/a(b)".
    while (true) {
        const QChar last = doi.back();
        const qsizetype bracket = closing.indexOf(last);
        if (bracket < 0 ? !QStringView(u".,;:'\u2019\u201D").contains(last)
                        : doi.count(last) <= doi.count(opening[bracket]))
            return doi;
        doi.chop(1);
    }
}

} // namespace

std::vector<std::string> DoisIn(const QString& text)
{
    // The line may be broken after the slash.
    static const QRegularExpression form(R"((?<![0-9.])(10\.[0-9]{4,9}(?:\.[0-9]+)*/)\n?([^\s"]+))");
    QStringList seen;
    std::vector<std::string> dois;
    for (const QRegularExpressionMatch& match : form.globalMatch(text)) {
        const QString doi = withoutTrailingPunctuation(match.captured(1) + match.captured(2));
        // A match of which nothing but the prefix and slash is left is no DOI.
        if (doi != match.captured(1) && !seen.contains(doi, Qt::CaseInsensitive)) {
            seen += doi;
            dois.push_back(doi.toStdString());
        }
    }
    return dois;
}

QStringList IdentifiersInXmp(const QString& metadata)
{
    static const QRegularExpression xmpEntry(
        R"re([<\s]\w+:(?:doi|identifier)\b(?:\s*=\s*["']([^"']*)|[^<>]*>(?:\s*<rdf:[^>]*>)*([^<]*)))re",
        kAnyCase);
    QStringList values;
    // "&amp;" is replaced last: otherwise "&amp;lt;" would end up as "<" instead of "&lt;".
    for (const QRegularExpressionMatch& match : xmpEntry.globalMatch(metadata))
        values += QString(match.captured(1) + match.captured(2))
                      .replace("&lt;", "<")
                      .replace("&gt;", ">")
                      .replace("&amp;", "&");
    return values;
}

QString BeforeBibliography(const QString& pageText)
{
    static const QRegularExpression heading(
        R"(^\W*(?:[0-9IVX]+\W+)?(?:references?(?: and notes| cited)?|bibliograph(?:y|ie)|literature cited|works cited|literatur)\W*$)",
        kAnyCase | QRegularExpression::MultilineOption);
    // Without a heading indexOf gives -1, for which left() returns the whole text.
    return pageText.left(pageText.indexOf(heading));
}

} // namespace Engine::DoiScan
