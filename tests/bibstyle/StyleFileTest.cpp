/*
 * Checks that bibliography styles survive being stored and loaded, that missing or damaged parts
 * are handled, and that the style cache follows the files on disk. The file tests either pass a
 * style through StoreStyle and LoadStyle or build a small archive by hand, which allows contents
 * that StoreStyle might not write. The cache tests use the real support and user style folders.
 * They need to start without a cache file there, so the last test removes what it made.
 */
#include "bibstyle/StyleFile.h"
#include "bibstyle/CStyleCache.h"
#include "bibstyle/StyleArchive.h"
#include "foundation/archive/TPersist.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CSystemPath.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace Orvane;
using namespace Orvane::StyleUtils;
using namespace std::string_literals;

// A file whose top block holds what `write` puts there.
BibStyleRec loaded(const std::function<void(CTaggedArchive&)>& write)
{
    CTaggedArchive archive;
    archive.WriteHeader({'QMRK', 'QMFT'});
    archive.StoreObject(4096, [&] { write(archive); });
    return LoadStyle(archive.bytes());
}

TEST(StyleFile, IsTheSameAfterReadingAndWriting)
{
    int count = 0;
    for (const CPath& path : CDir(BuiltInStylesFolder())) {
        const std::string bytes = ContentsOf(path);
        // The s suffix keeps the zero bytes. As a plain C string the prefix would end at its first
        // byte, be empty, and match any file.
        EXPECT_TRUE(bytes.starts_with("\x00\x08\xFF\x00\x00\x00\x10\x00OVFTSTYL\x00\x10\x01\x00"s));
        EXPECT_TRUE(StoreStyle(LoadStyle(bytes)) == bytes) << path.utf8();
        ++count;
    }
    // Without the count, an empty or missing folder would let the loop pass with nothing checked.
    EXPECT_EQ(count, 9);
}

TEST(StyleFile, KeepsWhatOnceWasLost)
{
    BibStyleRec style;
    ASSERT_TRUE(GetStyleWithName(L"APA 6th", style));
    style.bibliography.sort.fields.text = L"sv";
    style.bibliography.authors.abbreviation.ellipsis = L"";
    style.citation.subsequentAbbreviation.commaAfterSeveralNames = true;
    style.bibliography.substitutions.pmcidGroups = {};
    // The emoji lies outside the 16-bit range, so it takes two units where wchar_t has 16 bits.
    style.bibliography.categories.groups = {{{0, 7}, L"😀", ReferenceHeadingAlignment::Centered}};
    style.footnote.repeated.repeatedSourceText = {L"Ebd.", {.face = Face::Italic}};
    style.fieldForms = {.noDateText = L"o. J.",
                        .dateFormat = DateFormat::YearMonthDay,
                        .chicagoRanges = true,
                        .dressedAnonymousTitles = true,
                        .chicagoHeadlines = true};
    EXPECT_TRUE(LoadStyle(StoreStyle(style)) == style);
}

TEST(StyleFile, CodesOutOfRangeLoadAsZero)
{
    // Compared with a default style that was itself stored and loaded, because loading fills in
    // derived parts that a fresh BibStyleRec lacks.
    EXPECT_TRUE(loaded([](CTaggedArchive& a) { a.StoreScalar(4101, 6); }) ==
                LoadStyle(StoreStyle(BibStyleRec())));
    const auto letter = [](int code) {
        return loaded([&](CTaggedArchive& a) { a.StoreObject(4099, [&] { a.StoreScalar(4157, code); }); })
            .citation.ambiguityLetter;
    };
    // One code carries both the choice and its switch. 0x42 is the last valid choice with the
    // switch on; 0x43 is one too far, and the whole pair falls back to its default, not just the
    // choice.
    EXPECT_EQ(letter(0x42), (Switchable{AmbiguityLetter::LetterAlone, true}));
    EXPECT_EQ(letter(0x43), Switchable<AmbiguityLetter>());
    const auto dates = [](int code) {
        return loaded([&](CTaggedArchive& a) { a.StoreObject(4108, [&] { a.StoreScalar(4433, code); }); })
            .fieldForms.dateFormat;
    };
    EXPECT_EQ(dates(3), DateFormat::YearMonthDay);
    EXPECT_EQ(dates(4), DateFormat::AsTyped);
}

// Loading fills in the templates for secondary citations and repeated footnotes from the ones the
// file does have.
TEST(StyleFile, DerivesWhatAFileLacks)
{
    BibStyleRec style;
    style.citation.templates[kGenericTemplate] = {
        kGenericTemplate,
        {{.fieldId = LocalField::Author, .prefix = L"("},
         {.fieldId = LocalField::Year, .prefix = L", ", .suffix = L")"}}};
    style.footnote.footnoteFormat = FootnoteFormat::OwnTemplates;
    style.footnote.templates[kGenericTemplate] = {
        kGenericTemplate, {{.fieldId = LocalField::CitedPages, .prefix = L" (p. ", .suffix = L")."}}};
    style = LoadStyle(StoreStyle(style));
    // The bracket that opened "(Smith, 2001)" moves behind the author, joined by a no-break space,
    // so that the name stands in the sentence: "Smith (".
    EXPECT_EQ(style.citation.secondaryTemplates[kGenericTemplate].groups.at(0),
              (GroupRec{.fieldId = LocalField::Author, .suffix = L"\u00A0("}));
    // The footnote's " (p. 12)." becomes "Ibid., (p. 12).": a comma and a no-break space replace
    // the leading space, and the full stop is split off into a last group of its own.
    EXPECT_EQ(
        style.footnote.repeated.repeatedReferenceGroups,
        (Groups{
            {.prefix = L"Ibid."},
            {.fieldId = LocalField::CitedPages, .barBefore = true, .prefix = L",\u00A0(p. ", .suffix = L")"},
            {.barBefore = true, .prefix = L"."}}));

    // The only text in this file is " & ", deep inside the citation block. The in-text form that
    // it lacks comes out as " and ", not as a copy, and "Ibid." appears even without a footnote
    // template.
    const BibStyleRec old = loaded([](CTaggedArchive& a) {
        a.StoreObject(4099, [&] {
            a.StoreObject(4148, [&] {
                a.StoreObject(4212, [&] { a.StoreObject(4216, [&] { a.StoreText(4220, L" & "); }); });
            });
        });
    });
    EXPECT_EQ(old.citation.inTextBetweenTwo, L" and ");
    EXPECT_EQ(old.footnote.repeated.repeatedReferenceGroups.at(0).prefix, L"Ibid.");
}

TEST(StyleFile, DamageIsAFailureThatChangesNothing)
{
    const TemporaryFolder folder;
    const std::string whole = ContentsOf(*ResolveStylePath(L"Vancouver"));
    BibStyleRec style;
    EXPECT_FALSE(GetStyleWithPath(folder.write("cut", whole.substr(0, whole.size() / 2)), style));
    // The eight letters at offset 8 tell the kind of file. With others there, an otherwise whole
    // style is refused.
    EXPECT_FALSE(
        GetStyleWithPath(folder.write("search", std::string(whole).replace(8, 8, "QMRKQMSS")), style));
    EXPECT_TRUE(style == BibStyleRec());
    EXPECT_EQ(SaveStyle(folder / "missing/a.qms", style), OVServices::Status::WritePermission);

    // Inverts every thirteenth byte in turn. A damaged style may still load or may throw
    // CTaggedArchiveException; any other exception fails the test.
    for (std::size_t at = 0; at < whole.size(); at += 13) {
        std::string damaged = whole;
        damaged[at] ^= 0xFF;
        try {
            LoadStyle(damaged);
        } catch (const CTaggedArchiveException&) {
        }
    }
}

TEST(StyleCache, KnowsTheShippedStylesFromTheirTemplateWithoutOpeningThem)
{
    // With a cache file from an earlier run, the entries might not come from the template.
    ASSERT_FALSE((ApplicationSupportFolder() / "style cache.7").exists());
    CStyleCache cache;
    const CStyleCache::Entries& entries = cache.LoadStyles(UserStylesFolder());
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries.at(L"Vancouver").info.category, L"Medicine");
    // The category is known although the entry is incomplete, which shows that the style itself
    // was not opened.
    EXPECT_FALSE(entries.at(L"Vancouver").complete);
}

TEST(StyleCache, FollowsTheFilesOfBothFolders)
{
    ASSERT_TRUE(CDir::create(UserStylesFolder()));
    const CPath own = UserStylesFolder() / "Vancouver.qms", dotted = UserStylesFolder() / "J. Bioλ.qms";
    BibStyleRec style{.info = {.category = L"Καλό", .comments = L"Mine"}};
    ASSERT_TRUE(SaveStyle(own, style) == OVServices::Status::Ok &&
                SaveStyle(dotted, style) == OVServices::Status::Ok &&
                CFileUtils::write(UserStylesFolder() / "notes.txt", "x"));
    EXPECT_EQ(ResolveStylePath(L"Vancouver"), own);
    // The name contains a dot, so what follows it must not be taken for an extension that is
    // already there.
    EXPECT_EQ(ResolveStylePath(AppendExtension(L"J. Bioλ")), dotted);
    // Nine shipped styles and the dotted one make ten. The user's Vancouver replaces the shipped
    // one under the same name, and notes.txt is not a style.
    EXPECT_EQ(CStyleCache().LoadStyles(UserStylesFolder()).size(), 10u);

    // The next run opens no file until it is asked for more than the category.
    CStyleCache cache;
    // The comments are still empty here, though the file has "Mine", because only the category
    // comes from the cache.
    EXPECT_EQ(cache.LoadStyles(UserStylesFolder()).at(L"J. Bioλ").info, BibStyleInfoRec{.category = L"Καλό"});
    BibStyleInfoRec info;
    EXPECT_TRUE(cache.GetStyleInfoWithPath(dotted, info, true));
    EXPECT_EQ(info.comments, L"Mine");

    style.info.category = L"Changed";
    // The temporary stream closes at the end of this statement. If it stayed open, a later flush
    // could overwrite the time set next.
    std::ofstream(dotted.native()) << StoreStyle(style);
    // Moves the time on by 100 ms, so that it differs from the recorded one even where the file
    // system's clock is coarse.
    SetFileTime(dotted, *GetFileTime(dotted) + std::chrono::milliseconds(100));
    CFileUtils::remove(own);
    EXPECT_EQ(cache.LoadStyles(UserStylesFolder()).at(L"J. Bioλ").info.category, L"Changed");
    // With the user's file gone, the shipped Vancouver shows again with its own category.
    EXPECT_EQ(cache.GetStyleInfoMap().at(L"Vancouver").info.category, L"Medicine");
    CDir::remove(UserStylesFolder());
    CFileUtils::remove(ApplicationSupportFolder() / "style cache.7"); // as the test before it found none
}

} // namespace
