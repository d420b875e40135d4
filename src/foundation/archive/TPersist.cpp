/*
 * Turns styled texts and text styles into blocks and back. A styled text is an object with the
 * plain text first and then its runs, each a start and a style. A run ends where the next one
 * starts, so loading holds each style until that end is known. storeStyle and loadStyleMember
 * serve both runs and lone styles, told apart by the tags they are given.
 */
#include "foundation/archive/TPersist.h"

#include "foundation/text/QtText.h"

#include <algorithm>

namespace Orvane {
namespace {

constexpr int kTextTag = 32;
constexpr int kRunsTag = 33;
constexpr int kRunTag = 34;
constexpr int kRunStartTag = 35;

// Style runs and lone text styles hold the same things under different tags.
struct StyleTags {
    int fontNumber, size, face, characterSet, fontName;
};
constexpr StyleTags kRunTags{36, 37, 38, 39, 40};
constexpr StyleTags kTextStyleTags{16, 17, 18, 19, 20};

struct PersistFont {
    int number;
    std::wstring_view name;
    std::uint8_t characterSet;
};
constexpr std::uint8_t kSymbolCharacterSet = 2;
constexpr PersistFont kUnknownFont{1, L"", 0};
constexpr PersistFont fonts[] = {
    {21, L"Arial", 0},
    {22, L"Courier New", 0},
    {11123, L"MS Serif", 0},
    {11124, L"MS Sans Serif", 0},
    {23, L"Symbol", kSymbolCharacterSet},
    {20, L"Times New Roman", 0},
    {11125, L"Wingdings", kSymbolCharacterSet},
};

// Searches by name or by number, as `member` says. Whatever isn't in the table becomes
// kUnknownFont, number 1 with an empty name.
template <class Key>
const PersistFont& findFont(Key PersistFont::* member, Key key)
{
    const auto* found = std::ranges::find(fonts, key, member);
    return found != std::end(fonts) ? *found : kUnknownFont;
}

void storeStyle(CTaggedArchive& archive, const StyleTags& tags, const TextStyle& style)
{
    const PersistFont& font = findFont(&PersistFont::name, style.font.text());
    // Compares addresses, so callers have to pass kRunTags itself. A run in Symbol with character
    // set 2 leaves the set out, since number 23 brings it back on loading; a lone style writes it.
    const bool impliedByFont = &tags == &kRunTags && style.characterSet == font.characterSet;
    // Has to precede the character set and the name, because loading a number overwrites both.
    archive.StoreScalar(tags.fontNumber, font.number);
    archive.StoreScalar(tags.size, style.size);
    archive.StoreScalar(tags.face, style.face);
    if (style.characterSet != 0 && !impliedByFont)
        archive.StoreScalar(tags.characterSet, style.characterSet);
    // Keeps a font outside the table, whose number 1 alone would load as an empty name.
    if (!style.font.empty())
        archive.StoreText(tags.fontName, style.font.text());
}

void loadStyleMember(CTaggedArchive& archive, const StyleTags& tags, TextStyle& style)
{
    if (archive.CurrentTag() == tags.fontNumber) {
        const PersistFont& font = findFont(&PersistFont::number, archive.LoadScalar());
        style.font = FontName(font.name);
        style.characterSet = font.characterSet;
    } else if (archive.CurrentTag() == tags.fontName) {
        const std::wstring name = archive.LoadText();
        style.font = name == L"Plain Font" ? FontName() : FontName(name);
    }
    const MemberLoader member{archive};
    member(tags.size, style.size);
    member(tags.face, style.face);
    member(tags.characterSet, style.characterSet);
}

// Runs are stored by where they start, counted in the 16-bit units of the stored text.
CStyledString loadRuns(CTaggedArchive& archive, const std::wstring& text)
{
    // Starts count 16-bit units, and a character beyond 16 bits takes two of them, so the text
    // can't be cut as wide characters.
    const QString units = ToQString(text);
    CStyledString result;
    int start = 0;
    TextStyle style;
    const auto addUpTo = [&](int end) {
        // Starts may not go back. A run without a start tag counts as 0 and so fails here after a
        // later start.
        if (end < start || end > units.size())
            throw CTaggedArchiveException();
        result.AddStyledText(units.mid(start, end - start).toStdWString(), style);
        start = end;
    };
    archive.LoadObject([&] {
        if (archive.CurrentTag() != kRunTag)
            return;
        int nextStart = 0;
        TextStyle nextStyle;
        archive.LoadObject([&] {
            MemberLoader{archive}(kRunStartTag, nextStart);
            loadStyleMember(archive, kRunTags, nextStyle);
        });
        // For "abcdef" with one run at 2, this adds "ab" in the default style, and the last call
        // below adds "cdef" in the run's style.
        addUpTo(nextStart);
        style = nextStyle;
    });
    addUpTo(static_cast<int>(units.size()));
    return result;
}

void storeRuns(CTaggedArchive& archive, const CStyledString& text)
{
    int start = 0;
    text.forEachRun([&](std::wstring_view run, const TextStyle& style) {
        // Loading begins with a default style, so a first run in it needs no block. Later ones do,
        // or the style before them would go on.
        if (start > 0 || style != TextStyle{}) {
            archive.StoreObject(kRunTag, [&] {
                archive.StoreScalar(kRunStartTag, start);
                storeStyle(archive, kRunTags, style);
            });
        }
        start += ToUtf16Offset(run, static_cast<int>(run.size()));
    });
}

} // namespace

void TPersist<CStyledString>::Store(CTaggedArchive& archive, int tag, const CStyledString& text)
{
    archive.StoreObject(tag, [&] {
        // Has to come before the runs, because Load cuts up the text that it has already read.
        archive.StoreText(kTextTag, text.text());
        if (!text.empty())
            archive.StoreObject(kRunsTag, [&] { storeRuns(archive, text); });
    });
}

void TPersist<CStyledString>::Load(CTaggedArchive& archive, CStyledString& text)
{
    if (archive.CurrentType() == CTaggedArchive::BlockType::Text) {
        text = archive.LoadText();
        return;
    }
    archive.LoadObject([&] {
        if (archive.CurrentTag() == kTextTag)
            text = archive.LoadText();
        else if (archive.CurrentTag() == kRunsTag)
            text = loadRuns(archive, text.text());
    });
}

void TPersist<TextStyle>::Store(CTaggedArchive& archive, int tag, const TextStyle& style)
{
    archive.StoreObject(tag, [&] { storeStyle(archive, kTextStyleTags, style); });
}

void TPersist<TextStyle>::Load(CTaggedArchive& archive, TextStyle& style)
{
    // Changes the caller's style in place, while a run begins from a default one.
    archive.LoadObject([&] { loadStyleMember(archive, kTextStyleTags, style); });
}

} // namespace Orvane
