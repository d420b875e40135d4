/*
 * Reads and writes a whole style as a tagged archive. For the records built on TPersistRecord, one
 * members function lists the members with their tags and serves both storing and loading. While
 * loading, the didLoad hooks derive settings from a member that was just read, and stored members
 * that come later override them, so the order in members matters wherever one setting is made from
 * another. What depends on the whole style is derived last, in the Load of BibStyleRec.
 * StoreStyle, LoadStyle and LoadStyleInfo are the ways in.
 */
#include "bibstyle/StyleArchive.h"

#include "bibstyle/DerivedSettings.h"
#include "bibstyle/GroupEditing.h"
#include "foundation/archive/TPersist.h"

namespace Orvane {
namespace {

constexpr CTaggedArchive::Header kHeader{'OVFT', 'STYL'};
// Accepted when reading; StoreStyle writes the other header.
constexpr CTaggedArchive::Header kEarlierHeader{'QMRK', 'QMFT'};
constexpr int kStyleTag = 4096;
// Used both by the whole style and by LoadStyleInfo, which looks for this member alone.
constexpr int kInfoTag = 4097;
constexpr ElementTag kGroupTag{4240};

// Stored with a character before it that gives its length. `Text` is const for storing.
template <class Text>
struct LengthPrefixed {
    // Points into the record being stored or loaded, so a wrapper is made afresh in members and
    // must not outlive the record.
    Text* text = nullptr;
};

// A Switchable with the last of its codes.
template <class Value, auto LastCode>
struct Flagged {
    Value* value = nullptr;
};

// A record that earlier versions lack: while it keeps its defaults, the style is stored as they stored it.
template <class Record>
struct UnlessDefault {
    Record* record = nullptr;
};

// Deduces the value's type, so that callers name just the last code.
template <auto LastCode, class Value>
Flagged<Value, LastCode> flagged(Value& value)
{
    return {&value};
}

CTaggedArchive openStyle(std::string bytes)
{
    CTaggedArchive archive(std::move(bytes));
    // The header has to be read before anything else, and a file with neither header is refused
    // here, before any member is looked at.
    if (const auto header = archive.ReadHeader(); header != kHeader && header != kEarlierHeader)
        throw CTaggedArchiveException();
    return archive;
}

} // namespace

template <class Text>
struct TPersist<LengthPrefixed<Text>> {
    static void Store(CTaggedArchive& archive, int tag, LengthPrefixed<Text> value)
    {
        // The text "Ibid." is stored as a character with the value 5, followed by its five
        // letters.
        const std::wstring length(1, static_cast<wchar_t>(value.text->length()));
        StoreBlock(archive, tag, CStyledString(length) + *value.text);
    }

    static void Load(CTaggedArchive& archive, LengthPrefixed<Text> value)
    {
        CStyledString stored;
        // Loaded whole and then cut to the length that its first character gives: 5 followed by
        // "Ibid.xx" yields "Ibid.". An empty text has no such character and must not be asked for
        // its front.
        LoadBlock(archive, stored);
        *value.text = stored.empty() ? stored : stored.Mid(1, stored.text().front());
    }
};

template <class Value, auto LastCode>
struct TPersist<Flagged<Value, LastCode>> {
    static void Store(CTaggedArchive& archive, int tag, Flagged<Value, LastCode> member)
    {
        // Code and switch share one number, so no code may use the bit of kSwitchedOnFlag. Code 2
        // switched on is stored as the flag with 2 added, and switched off as plain 2.
        archive.StoreScalar(tag,
                            static_cast<int>(member.value->code) | (member.value->on ? kSwitchedOnFlag : 0));
    }

    static void Load(CTaggedArchive& archive, Flagged<Value, LastCode> member)
    {
        int stored = 0;
        // Load isn't told its tag, so it passes the current one back to the loader, which then
        // takes the member at hand. The limit includes the flag, as a switched-on value would
        // exceed the last code alone.
        MemberLoader{archive}(archive.CurrentTag(), stored, kSwitchedOnFlag | static_cast<int>(LastCode));
        *member.value = {decltype(LastCode){stored & ~kSwitchedOnFlag}, (stored & kSwitchedOnFlag) != 0};
    }
};

template <class Record>
struct TPersist<UnlessDefault<Record>> {
    static void Store(CTaggedArchive& archive, int tag, UnlessDefault<Record> member)
    {
        // Compared with a freshly made record, so changing a default in the record also changes
        // which styles leave this member out, and what those styles mean when they are loaded
        // again. The const is removed because storing works on a const record.
        if (!(*member.record == std::remove_const_t<Record>{}))
            StoreBlock(archive, tag, *member.record);
    }

    static void Load(CTaggedArchive& archive, UnlessDefault<Record> member)
    {
        LoadBlock(archive, *member.record);
    }
};

template <>
struct TPersist<BibStyleInfoRec> : TPersistRecord<BibStyleInfoRec> {
    // The numbers here and below are the file format. A member that got another tag would no
    // longer be found in files already stored, and a tag used again for something else would be
    // misread.
    static void members(auto& member, auto& r)
    {
        member(4112, r.name);
        member(4115, r.basedOn);
        member(4116, r.category);
        member(4117, r.comments);
        member(4118, r.fullName);
        member(4119, r.publisher);
        member(4120, r.publisherUrl);
    }
};

// Templates

template <>
struct TPersist<GroupRec> : TPersistRecord<GroupRec> {
    static void members(auto& member, auto& r)
    {
        member(4241, r.fieldId);
        member(4242, r.style);
        member(4243, r.barBefore);
        member(4244, r.prefix);
        member(4245, r.suffix);
        // Both lists of positions use the same element tag, which is possible because each list is
        // an object of its own.
        member(4246, r.prefixQuotes, ElementTag{4248});
        member(4247, r.suffixQuotes, ElementTag{4248});
    }
};

template <>
struct TPersist<WtFmtRec> : TPersistRecord<WtFmtRec> {
    static void members(auto& member, auto& r)
    {
        // This is the only place where the type is stored; TPersist for TemplateMap makes its key
        // from it.
        member(4257, r.refType);
        member(4258, r.groups, kGroupTag);
    }
};

template <>
struct TPersist<TemplateMap> {
    static constexpr int kTemplateTag = 4256;
    // Marks an entry for which no type was read.
    static constexpr std::int16_t kNoType = -1;

    static void Store(CTaggedArchive& archive, int tag, const TemplateMap& templates)
    {
        // The key isn't stored, so refType in each entry must equal the key it is kept under;
        // otherwise the template comes back under another type.
        archive.StoreObject(tag, [&] {
            for (const auto& [type, entry] : templates)
                StoreBlock(archive, kTemplateTag, entry);
        });
    }

    static void Load(CTaggedArchive& archive, TemplateMap& templates)
    {
        // Stored templates are added to those already in the map. One of the same type replaces
        // what is there, and the others stay, which lets a derived template survive when the file
        // has none for its type.
        archive.LoadObject([&] {
            // Made anew for each template, so that nothing is carried over from the one before.
            WtFmtRec entry{.refType = kNoType};
            MemberLoader{archive}(kTemplateTag, entry);
            // An entry without a type or without groups is dropped, so lookups fall back on
            // Generic as if it weren't there.
            if (entry.refType != kNoType && !entry.groups.empty())
                templates[entry.refType] = entry;
        });
    }
};

template <>
struct TPersist<FieldSubstitutions> : TPersistRecord<FieldSubstitutions> {
    static void members(auto& member, auto& r)
    {
        member(4368, r.volumePagesEnabled);
        member(4369, r.volumePagesGroups, kGroupTag);
        member(4370, r.pmcidEnabled);
        member(4371, r.pmcidGroups, kGroupTag);
        member(4372, r.doiEnabled);
        member(4373, r.doiGroups, kGroupTag);
        member(4374, r.editorTranslatorEnabled);
        member(4375, r.editorTranslatorGroups, kGroupTag);
    }

    // Stored groups replace the derived ones, instead of following them.
    static void Load(CTaggedArchive& archive, FieldSubstitutions& substitutions)
    {
        const auto replace = [&](int tag, auto& value, auto... elementTag) {
            // Only the member that is about to be read is reset. A file with nothing but the
            // groups of tag 4373 replaces doiGroups, and the other three lists keep what was
            // derived from the templates.
            if (tag == archive.CurrentTag())
                value = {};
            MemberLoader{archive}(tag, value, elementTag...);
        };
        // Passes replace to members in the place of the plain loader, so that the list of tags is
        // written once for storing and loading.
        archive.LoadObject([&] { members(replace, substitutions); });
    }
};

// Names

template <>
struct TPersist<AuthSeps> : TPersistRecord<AuthSeps> {
    static void members(auto& member, auto& r)
    {
        member(4217, r.minAuthors);
        member(4218, r.maxAuthors);
        member(4219, r.betweenAuthors);
        member(4220, r.beforeLast);
    }
};

template <>
struct TPersist<AuthListAbb> : TPersistRecord<AuthListAbb> {
    static void members(auto& member, auto& r)
    {
        // The doubled parentheses make decltype look at the expression, so the wrapped type is
        // const when a const record is stored and plain when one is loaded.
        UnlessDefault<std::remove_reference_t<decltype((r.commaAfterSeveralNames))>> comma{
            &r.commaAfterSeveralNames};
        member(4221, r.abbreviate);
        member(4222, r.minAuthors);
        member(4223, r.listFirst);
        // Members are stored in the order written here, which needn't follow the tags; loading
        // goes by the tag.
        member(4225, r.abbreviationText);
        member(4224, r.italic);
        member(4226, r.ellipsis);
        member(4439, comma);
    }
};

template <>
struct TPersist<AuthFmt> : TPersistRecord<AuthFmt> {
    static void members(auto& member, auto& r)
    {
        // Some files have the flag here too, where it means nothing.
        member(4208, r.initialsFormat,
               InitialsFormat{kSwitchedOnFlag | static_cast<int>(InitialsFormat::SurnameOnly)});
        member(4209, r.firstAuthorFormat, NameOrder::SurnameGiven);
        member(4210, r.otherAuthorsFormat, NameOrder::SurnameGiven);
        member(4211, r.capitalization, NameCapitalization::SmallCapitals);
        member(4227, r.capitalizeLastNameOnly);
        member(4212, r.separators, ElementTag{4216});
        member(4213, r.abbreviation);
        member(4214, r.subsequentWorksFormat, SubsequentWorks::Replace);
        member(4215, r.subsequentWorksText);
    }

    static void didLoad(int, AuthFmt& r)
    {
        // The tag is ignored, because clearing the bit again after another member changes nothing.
        // The style is then stored without the flag.
        r.initialsFormat = InitialsFormat{static_cast<int>(r.initialsFormat) & ~kSwitchedOnFlag};
    }
};

// Sorting

template <>
struct TPersist<SortByRec> : TPersistRecord<SortByRec> {
    static void members(auto& member, auto& r)
    {
        member(4277, r.fieldId);
        member(4278, r.direction);
    }
};

template <>
struct TPersist<SortFieldsRec> {
    static constexpr int kCountTag = 4274;
    static constexpr int kKeysTag = 4275;
    static constexpr ElementTag kKeyTag{4276};
    static constexpr int kLocaleTag = 4352;

    static void Store(CTaggedArchive& archive, int tag, SortFieldsRec fields)
    {
        // Works on the copy that was passed by value, so the caller's list keeps its further keys.
        // Cutting before the count is taken makes the stored count and list agree.
        fields.sortBy.resize(std::min(fields.sortBy.size(), SortFieldsRec::kMaxKeys));
        archive.StoreObject(tag, [&] {
            const MemberStorer member{archive};
            member(kCountTag, static_cast<int>(fields.sortBy.size()));
            member(kKeysTag, fields.sortBy, kKeyTag);
            // An empty text is left out, and its tag with it.
            if (!fields.text.empty())
                member(kLocaleTag, fields.text);
        });
    }

    static void Load(CTaggedArchive& archive, SortFieldsRec& fields)
    {
        int count = 0;
        // Loading adds to a list, so keys that are already there would otherwise stay in front of
        // the stored ones.
        fields.sortBy.clear();
        archive.LoadObject([&] {
            const MemberLoader member{archive};
            member(kCountTag, count);
            member(kKeysTag, fields.sortBy, kKeyTag);
            member(kLocaleTag, fields.text);
        });
        // Tested before the cast below, which would turn a negative count into a huge one that
        // limits nothing.
        if (count < 0)
            throw CTaggedArchiveException();
        // Done after the whole object is read, so count and keys may come in either order. The
        // smallest of the three numbers wins: five announced and three present gives three, so no
        // empty keys are added. Without a stored count there are no keys.
        fields.sortBy.resize(std::min({fields.sortBy.size(), std::size_t(count), SortFieldsRec::kMaxKeys}));
    }
};

template <>
struct TPersist<StyleSortRec> : TPersistRecord<StyleSortRec> {
    static void members(auto& member, auto& r)
    {
        member(4272, r.sortOrder, SortOrder::ByAppearance);
        member(4273, r.fields);
    }
};

// The bibliography

template <>
struct TPersist<LayoutRec> : TPersistRecord<LayoutRec> {
    // The enumerator given with a member here and elsewhere is the last one of its type, and
    // serves as the limit for the number read. A new enumerator after it needs a new limit.
    static void members(auto& member, auto& r) { member(4197, r.indent, HangingIndent::AllButFirst); }
};

template <>
struct TPersist<ReferenceGroup> : TPersistRecord<ReferenceGroup> {
    static void members(auto& member, auto& r)
    {
        member(4401, r.refTypes, ElementTag{4384});
        member(4402, r.heading);
        member(4403, r.kind, ReferenceHeadingAlignment::Centered);
    }
};

template <>
struct TPersist<ReferenceGroupLayout> : TPersistRecord<ReferenceGroupLayout> {
    // The element tag 4400 marks a whole group, and the 4384 above marks one type within it.
    static void members(auto& member, auto& r) { member(4416, r.groups, ElementTag{4400}); }
};

template <>
struct TPersist<BibFmtRec> : TPersistRecord<BibFmtRec> {
    // Named because didLoad has to recognize the member as well; the members that nothing is
    // derived from just have their numbers.
    static constexpr int kTemplatesTag = 4131;

    static void members(auto& member, auto& r)
    {
        member(4128, r.titleCapitalization, TitleCapitalization::Sentence);
        member(4129, r.authors);
        member(4130, r.editors);
        // Must stay ahead of the substitutions: didLoad makes those anew from the templates, and
        // would wipe out stored ones that had been read before.
        member(kTemplatesTag, r.templates);
        member(4132, r.prefixGroups, kGroupTag);
        member(4133, r.suffixGroups, kGroupTag);
        member(4135, r.sort);
        member(4134, r.layout);
        member(4136, r.sortEdited);
        member(4137, r.substitutions);
        member(4138, r.categories);
    }

    static void didLoad(int tag, BibFmtRec& r)
    {
        // Gives a file without stored substitutions the derived ones. If the file has some, they
        // are read afterwards and replace these member by member.
        if (tag == kTemplatesTag)
            r.substitutions = MakeDefaultFieldSubstiutions(r.templates);
    }
};

// Citations

template <>
struct TPersist<RangeRec> : TPersistRecord<RangeRec> {
    static void members(auto& member, auto& r)
    {
        member(4304, r.useNumberRanges);
        member(4305, r.rangeValue);
        member(4306, r.rangeText);
    }
};

template <>
struct TPersist<GroupedRefsRec> : TPersistRecord<GroupedRefsRec> {
    static void members(auto& member, auto& r)
    {
        member(4320, r.useGroupReferences);
        member(4321, r.groupSeparator);
        member(4322, r.useLetters);
        member(4325, r.letterStyle, LetterStyle::Upper);
        member(4326, r.letterNumberFormat, LetterNumberFormat::NumberOnly);
        member(4327, r.letterPrefix);
        member(4328, r.letterSuffix);
    }
};

template <>
struct TPersist<CitFmtRec> : TPersistRecord<CitFmtRec> {
    static constexpr int kTemplatesTag = 4147;
    static constexpr int kAuthorsTag = 4148;

    static void members(auto& member, auto& r)
    {
        // The four wrappers point into the record, so what is loaded through them lands in it
        // directly.
        auto primaryAuthorsInitials = flagged<InitialsFormat::SurnameOnly>(r.primaryAuthorsInitials);
        auto ambiguityLetter = flagged<AmbiguityLetter::LetterAlone>(r.ambiguityLetter);
        auto ambiguityInitials = flagged<InitialsFormat::SurnameOnly>(r.ambiguityInitials);
        auto ambiguityTitle = flagged<AmbiguityTitle::Full>(r.ambiguityTitle);
        member(4144, r.separator);
        member(4146, r.useTwoDigitYear);
        member(4145, r.citationOption, 2);
        // Read before the secondary templates, since didLoad puts a derived Generic template there
        // that a stored one has to replace.
        member(kTemplatesTag, r.templates);
        member(4161, r.secondaryTemplates);
        // Read before the two in-text separators, which didLoad sets from the authors and stored
        // values then override.
        member(kAuthorsTag, r.authors);
        member(4162, r.inTextBetweenTwo);
        member(4163, r.inTextBeforeLast);
        member(4149, r.sort);
        member(4150, r.numberRanges);
        member(4151, r.groupedRefs);
        member(4152, r.subsequentAbbreviation);
        member(4153, r.abbreviatedCitations, AbbreviatedCitations::On);
        member(4154, r.overrideSeparator);
        member(4155, r.abbreviatedSeparator);
        member(4156, primaryAuthorsInitials);
        member(4157, ambiguityLetter);
        member(4158, ambiguityInitials);
        member(4159, r.ambiguityExpandAuthors);
        member(4160, ambiguityTitle);
    }

    static void didLoad(int tag, CitFmtRec& r)
    {
        // Empty when there is no Generic template, or when the templates haven't been read yet;
        // nothing is derived then.
        const Groups& generic = GroupsOf(r.templates, kGenericTemplate);
        // The type is given both as the key and in the entry, because storing relies on the two
        // being equal.
        if (tag == kTemplatesTag && !generic.empty())
            r.secondaryTemplates[kGenericTemplate] = {kGenericTemplate, MakeSecondaryTemplate(generic)};
        // The first separator entry supplies the text between two names: " & " there becomes " and
        // ". With no entries the default stays.
        if (tag == kAuthorsTag && !r.authors.separators.empty())
            r.inTextBetweenTwo = MakeInTextSeparator(r.authors.separators[0].beforeLast);
        // The second entry supplies the text before the last of several names, and the size is
        // checked because a style may have just one entry.
        if (tag == kAuthorsTag && r.authors.separators.size() > 1)
            r.inTextBeforeLast = MakeInTextSeparator(r.authors.separators[1].beforeLast);
    }
};

// Footnotes

template <>
struct TPersist<ShortformFmtRec> : TPersistRecord<ShortformFmtRec> {
    static void members(auto& member, auto& r)
    {
        // The tags 4179 to 4181 also occur in FootFmtRec. They don't clash, since this record is
        // an object nested within the other and tags are matched inside their own object.
        member(4179, r.authors);
        member(4180, r.editors);
        member(4299, r.excludeTitle);
        member(4181, r.templates);
    }
};

template <>
struct TPersist<RepeatRefsRec> : TPersistRecord<RepeatRefsRec> {
    static void members(auto& member, auto& r)
    {
        using Text = std::remove_reference_t<decltype((r.repeatedReferenceText))>;
        // These two texts carry their length in front, unlike the other texts of this record.
        LengthPrefixed<Text> referenceText{&r.repeatedReferenceText};
        LengthPrefixed<Text> sourceText{&r.repeatedSourceText};
        member(4288, r.useShortForm);
        member(4289, r.shortFormFlag);
        member(4290, r.repeatedReferenceFormat, RepeatedReference::Normal);
        member(4291, r.repeatedSourceFormat, RepeatedSource::Normal);
        member(4292, referenceText);
        // If a file has none, the list stays empty here and the Load of BibStyleRec fills it in.
        member(4300, r.repeatedReferenceGroups, kGroupTag);
        member(4293, sourceText);
        member(4294, r.extraFlag1);
        member(4295, r.extraText1);
        member(4296, r.extraFlag2);
        member(4297, r.extraText2);
        member(4298, r.shortForm);
    }
};

template <>
struct TPersist<FootFmtRec> : TPersistRecord<FootFmtRec> {
    static constexpr int kAuthorsTag = 4179;
    static constexpr int kEditorsTag = 4180;
    static constexpr int kTemplatesTag = 4181;
    static constexpr int kRepeatedTag = 4185;

    static void members(auto& member, auto& r)
    {
        member(4176, r.includeReferences);
        member(4177, r.footnoteFormat, FootnoteFormat::OwnTemplates);
        member(4186, r.separator);
        member(4178, r.titleCapitalization, TitleCapitalization::Sentence);
        // Authors and editors come before the repeated references: didLoad copies them into the
        // short form, and the short form that is stored with the repeated references is read over
        // those copies.
        member(kAuthorsTag, r.authors);
        member(kEditorsTag, r.editors);
        member(kTemplatesTag, r.templates);
        member(4182, r.prefixGroups, kGroupTag);
        member(4183, r.suffixGroups, kGroupTag);
        member(kRepeatedTag, r.repeated);
        member(4187, r.substitutions);
    }

    static void didLoad(int tag, FootFmtRec& r)
    {
        ShortformFmtRec& shortForm = r.repeated.shortForm;
        if (tag == kAuthorsTag) {
            // Gives the short form a complete set of name settings even if the file has no
            // repeated references.
            shortForm.authors = withSurnamesOnly(r.authors);
        } else if (tag == kEditorsTag) {
            shortForm.editors = withSurnamesOnly(r.editors);
        } else if (tag == kTemplatesTag) {
            // As in the bibliography, this happens before the stored substitutions are read, so
            // those win.
            r.substitutions = MakeDefaultFieldSubstiutions(r.templates);
        } else if (tag == kRepeatedTag) {
            // Runs after the stored short form has been read, so the list settings of the full
            // form win over whatever was stored for the short one. It also replaces the separators
            // copied earlier, to which the stored ones would have been added.
            shareListSettings(r.authors, shortForm.authors);
            shareListSettings(r.editors, shortForm.editors);
        }
    }

    static AuthFmt withSurnamesOnly(AuthFmt names)
    {
        // Changes the copy that was passed by value; the full form keeps its initials.
        names.initialsFormat = InitialsFormat::SurnameOnly;
        return names;
    }

    static void shareListSettings(const AuthFmt& full, AuthFmt& shortForm)
    {
        // Initials, name order and abbreviation are left alone, so the short form can still differ
        // from the full one in those.
        shortForm.separators = full.separators;
        shortForm.subsequentWorksFormat = full.subsequentWorksFormat;
        shortForm.subsequentWorksText = full.subsequentWorksText;
    }
};

// The whole style

template <>
struct TPersist<JournalAbbRec> : TPersistRecord<JournalAbbRec> {
    static void members(auto& member, auto& r)
    {
        member(4192, r.format, JournalFormat::Abbreviation3);
        member(4193, r.stripPeriods);
        member(4194, r.articlesOnly);
    }
};

template <>
struct TPersist<AnonRec> : TPersistRecord<AnonRec> {
    static void members(auto& member, auto& r)
    {
        member(4196, r.authorFormat);
        member(4195, r.titleText);
    }
};

template <>
struct TPersist<CWindowRect> : TPersistRecord<CWindowRect> {
    static void members(auto& member, auto& r)
    {
        // The tags count up with the edges, 64 for the first and 65 for the next, so the order of
        // the edges is part of the format.
        int tag = 64;
        for (auto& edge : r.edges)
            member(tag++, edge);
    }
};

template <>
struct TPersist<ImageFmtRec> : TPersistRecord<ImageFmtRec> {
    static void members(auto& member, auto& r)
    {
        member(4336, r.figurePlacement, FigurePlacement::AtEnd);
        member(4337, r.tablePlacement, FigurePlacement::AtEnd);
        member(4338, r.figureCaption, CaptionPlacement::Below);
        member(4339, r.tableCaption, CaptionPlacement::Below);
        member(4340, r.figureSeparateLines);
        member(4341, r.tableSeparateLines);
        member(4342, r.periodAfterLabel);
        member(4343, r.periodAfterCaption);
        member(4344, r.separationBetween);
        member(4345, r.separationFromText);
        member(4346, r.pageBreak);
    }
};

template <>
struct TPersist<SectionFmtRec> : TPersistRecord<SectionFmtRec> {
    static void members(auto& member, auto& r)
    {
        member(4353, r.sectionFormatting, SectionFormatting::Both);
        member(4354, r.asIfBothButNot);
    }
};

template <>
struct TPersist<FieldFormsRec> : TPersistRecord<FieldFormsRec> {
    static void members(auto& member, auto& r)
    {
        member(4432, r.noDateText);
        member(4433, r.dateFormat, DateFormat::YearMonthDay);
        member(4434, r.enDashRanges);
        member(4435, r.chicagoRanges);
        member(4436, r.ordinalEditions);
        member(4437, r.dressedAnonymousTitles);
        member(4438, r.chicagoHeadlines);
    }
};

template <>
struct TPersist<BibStyleRec> : TPersistRecord<BibStyleRec> {
    static void members(auto& member, auto& r)
    {
        // Stored only when at least one of its settings differs from the default.
        UnlessDefault<std::remove_reference_t<decltype((r.fieldForms))>> fieldForms{&r.fieldForms};
        member(kInfoTag, r.info);
        member(4098, r.bibliography);
        member(4099, r.citation);
        member(4100, r.footnote);
        member(4107, r.punctuationLanguage, PunctuationLanguage::OutsideQuotes);
        member(4101, r.pageNumberFormat, PageNumberFormat::TwoDigits);
        member(4102, r.journalNames);
        member(4103, r.anonymous);
        member(4104, r.windowRect);
        member(4105, r.figures);
        member(4106, r.sections);
        member(4108, fieldForms);
    }

    // Once the whole style is read, so that a file without footnote settings, which would print nothing for a
    // repeated reference, gets them as well.
    static void Load(CTaggedArchive& archive, BibStyleRec& r)
    {
        // This Load hides the one of the base, which therefore has to be called by name to read
        // the members.
        TPersistRecord::Load(archive, r);
        // Depending on the footnote format, the derived groups come from the footnote's own
        // templates or from the bibliography's, so both must have been read. The derived list
        // holds at least the group with the text, so it isn't empty after loading.
        if (r.footnote.repeated.repeatedReferenceGroups.empty())
            r.footnote.repeated.repeatedReferenceGroups = MakeRepeatedReferenceGroups(r);
    }
};

std::string StoreStyle(const BibStyleRec& style)
{
    CTaggedArchive archive;
    // Goes in first, since openStyle expects it ahead of everything else.
    archive.WriteHeader(kHeader);
    StoreBlock(archive, kStyleTag, style);
    return archive.bytes();
}

BibStyleRec LoadStyle(std::string bytes)
{
    CTaggedArchive archive = openStyle(std::move(bytes));
    // Starts with the defaults, which remain for each member that the file lacks and nothing is
    // derived for.
    BibStyleRec style;
    LoadBlock(archive, style);
    return style;
}

BibStyleInfoRec LoadStyleInfo(std::string bytes)
{
    CTaggedArchive archive = openStyle(std::move(bytes));
    BibStyleInfoRec info;
    // Loads the one member with the information and none of the templates or settings, so nothing
    // is derived either. A style without that member gives empty information instead of an error,
    // while a wrong header throws as it does in LoadStyle.
    archive.LoadObject([&] { MemberLoader{archive}(kInfoTag, info); });
    return info;
}

} // namespace Orvane
