/*
 * Splits the input into metadata and page text and looks for DOIs in the metadata first, in the
 * page only if that yields none. Each DOI found must have the expected form, come once whatever
 * its case, and be found as itself when scanned alone.
 */
#include "engine/pdf/DoiScan.h"
#include "fuzz/FuzzTargets.h"

#include <QRegularExpression>

namespace Fuzz {

void PdfText(std::string_view bytes)
{
    using namespace Engine::DoiScan;
    // "ab\0cd" gives end 2 and a page that starts at 3. Without a NUL, end is the whole size and
    // the page is empty; the second min keeps substr from throwing.
    const std::size_t end = std::min(bytes.find('\0'), bytes.size());
    const QString metadata = QString::fromUtf8(bytes.substr(0, end));
    const QString page = QString::fromUtf8(bytes.substr(std::min(end + 1, bytes.size())));
    std::vector<std::string> dois = DoisIn(IdentifiersInXmp(metadata).join(' '));
    if (dois.empty())
        dois = DoisIn(BeforeBibliography(page));

    static const QRegularExpression form(R"(^10\.[0-9]{4,9}(\.[0-9]+)*/[^\s"]+$)");
    QStringList seen;
    for (const std::string& doi : dois) {
        const QString text = QString::fromStdString(doi);
        Check(form.match(text).hasMatch(), "a DOI has another form: " + doi);
        Check(!seen.contains(text, Qt::CaseInsensitive), "a DOI came twice: " + doi);
        seen += text;
        Check(DoisIn(text) == std::vector{doi}, "a DOI alone isn't found as itself: " + doi);
    }
}

} // namespace Fuzz
