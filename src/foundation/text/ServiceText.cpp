/*
 * Carries styled text into the services' form and back, converting text and font names between
 * wide characters and UTF-8. Run lengths cross unchanged and are not recounted for UTF-8.
 */
#include "foundation/text/ServiceText.h"

#include "foundation/text/Utf8.h"

using Common::ToUTF8;
using Common::UTF8ToWide;

OVServices::StyledText ToServiceText(const CStyledString& text)
{
    OVServices::StyledText crossing{ToUTF8(text.text()), {}};
    // Text in a single plain run crosses with no runs at all.
    if (text.runs().size() == 1 && text.runs().front().style == TextStyle{})
        return crossing;
    for (const auto& [length, style] : text.runs())
        crossing.runs.push_back(
            {length, style.face, style.size, style.characterSet, ToUTF8(style.font.text())});
    return crossing;
}

CStyledString FromServiceText(const OVServices::StyledText& text)
{
    CStyleRunArray runs;
    for (const auto& run : text.runs)
        runs.push_back({run.length, {run.face, run.size, run.characterSet, FontName(UTF8ToWide(run.font))}});
    return CStyledString::FromRuns(UTF8ToWide(text.text), runs);
}
