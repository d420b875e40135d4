/*
 * Offers manuscript scanning as a service, either through a new ScannedPaper or by formatting a
 * plain text in one call. That call makes line ends uniform, splits the text into passages, finds
 * and formats the citations, and only then reports to the callback: first each citation, then the
 * whole text with citations replaced, then the bibliography.
 */
#include "engine/scan/RegisterScan.h"

#include "engine/core/Guard.h"
#include "engine/core/Registry.h"
#include "engine/format/FormatServices.h"
#include "engine/scan/ScannedPaper.h"
#include "foundation/text/QtText.h"
#include "foundation/text/Utf8.h"
#include "services/IManuscriptScanService.h"

#include <algorithm>

namespace Engine {
namespace {

// Places count the characters of `text`, whose paragraphs end in CR. Held within the budget of a file's
// passages, as a text of a few bytes a line would hold tens of each.
std::vector<Passage> paragraphsOf(std::wstring_view text)
{
    // "ab\rc" gives "ab" at 0 and 1, and "c" at 3: the CR is in no passage but still counts as a
    // place. An empty text gives one empty passage.
    PassageBudget budget;
    std::vector<Passage> passages(1);
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == L'\r') {
            budget.take(passages.back().finish());
            passages.emplace_back();
        } else {
            budget.take(passages.back().append(text[index], {index, index + 1}));
        }
    }
    return passages;
}

class ManuscriptScanService final : public CBaseObject<Quillmark::IManuscriptScanService> {
public:
    CBasePtr<Quillmark::IScannedPaper> CreateScannedPaper() override
    {
        return CreateInstance<ScannedPaper>();
    }

    Status FormatManuscript(std::string_view utf8, std::string_view styleName,
                            OVServices::IManuscriptServiceCallback& callback) override
    {
        // Whatever can be refused is refused before the first callback, so the callback doesn't
        // get half a document when the text is too large.
        return Guard([&] {
            // Each character is held in a wchar_t at least: counted before the text is turned into them.
            const auto characters =
                std::ranges::count_if(utf8, [](char byte) { return (byte & 0xC0) != 0x80; });
            // Bytes of the form 10xxxxxx only continue a character, so "é", which has two bytes,
            // counts once.
            Require(std::size_t(characters) * sizeof(wchar_t) <= PassageBudget::kMostBytes,
                    Status::ScanTooLarge);
            // CR LF must go first, or its LF would become a second CR and add an empty paragraph.
            // From here on, places refer to this text and not to `utf8`.
            const std::wstring text =
                ToQString(utf8).replace("\r\n", "\r").replace('\n', '\r').toStdWString();
            const CitationGroups groups = FindCitationGroups(paragraphsOf(text), nullptr);
            const FormattedPaper paper =
                FormatCitationGroups({&groups, 1}, 0, Common::UTF8ToWide(styleName), 1);

            BibliographyEntry document;
            std::size_t copied = 0;
            for (const Replacement& citation : paper.citations) {
                const SourceRange place = citation.places.front();
                callback.OnBeginCite(Common::ToUTF8(text.substr(place.begin, place.end - place.begin)));
                citation.text.forEachRun([&](std::wstring_view run, const TextStyle& style) {
                    callback.OnFormatCite(Common::ToUTF8(run), {Common::ToUTF8(style.font.text()), style.face,
                                                                style.size, style.characterSet});
                });
                callback.OnEndCite();
                // Adds the untouched text since the last citation, then the citation. With one at
                // 4 to 7 of "See {A} now", "See " goes in here, and " now" follows after the loop.
                document.text.AddStyledText(text.substr(copied, place.begin - copied), {});
                document.text += citation.text;
                copied = place.end;
            }
            document.text.AddStyledText(text.substr(copied), {});
            Deliver(document, callback);
            for (const BibliographyEntry& entry : paper.bibliography)
                Deliver(entry, callback);
        });
    }
};

} // namespace

void RegisterScan(Registry& registry)
{
    registry.add(OVServices::ServiceID::ManuscriptScan, CreateInstance<ManuscriptScanService>());
}

} // namespace Engine
