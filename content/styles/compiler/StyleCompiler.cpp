/*
 * Turns the readable source of a style into a style record. compile() cuts the text into
 * statements, keeps track of the section they stand in, and hands each setting to apply(). That
 * sends templates to setTemplate() and looks up other settings through VisitSettings(), where the
 * type of the matching member selects the assign() overload that parses the value. What the source
 * can't state is derived once the last statement is in. Mistakes end in fail(), whose exception
 * passes through to the caller.
 */
#include "StyleCompiler.h"

#include "bibstyle/DerivedSettings.h"
#include "bibstyle/TemplateText.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

using namespace Common;
using namespace Orvane;

namespace {

// The names leave out "<" and "</", so one entry serves both the opening and the closing tag.
constexpr std::pair<std::wstring_view, std::uint16_t> kFaceTags[] = {
    {L"i>", Face::Italic}, {L"b>", Face::Bold}, {L"sup>", Face::Superscript}};

[[noreturn]] void fail(std::string_view problem, std::string_view what)
{
    throw std::runtime_error(std::string(problem) + " \"" + std::string(what) + '"');
}

// Quotes keep the spaces at the ends of a value: " and " in quotes stays five characters long,
// while without them it is trimmed to three. A lone quote mark is returned as it is.
std::string_view unquoted(std::string_view value)
{
    value = Trim(value);
    return value.size() > 1 && value.front() == '"' && value.back() == '"' ? value.substr(1, value.size() - 2)
                                                                           : value;
}

// Marks are replaced before the tags are read: "~" becomes a no-break space, and a written \t or
// \r becomes the tab or paragraph character.
CStyledString styledText(std::string_view markup)
{
    const std::wstring text =
        UTF8ToWide(ReplaceAll(ReplaceAll(ReplaceAll(markup, "~", "\u00A0"), "\\t", "\t"), "\\r", "\r"));
    CStyledString result;
    TextStyle style;
    for (std::wstring_view rest = text; !rest.empty();) {
        const std::wstring_view name = rest.substr(rest.starts_with(L"</") ? 2 : 1);
        const auto* tag =
            std::ranges::find_if(kFaceTags, [&](const auto& t) { return name.starts_with(t.first); });
        // The name is compared for every character, so the test for "<" is what keeps a plain "i>"
        // in the text. A "<" that begins no known tag is kept as text as well.
        if (rest.front() == L'<' && tag != std::end(kFaceTags)) {
            // Opening and closing tags both flip the face: in "a<i>b</i>c" only b is italic. A
            // second "<i>" before the closing tag would switch italics off.
            style.face ^= tag->second;
            rest = name.substr(tag->first.size());
        } else {
            result.AddStyledText(rest.substr(0, 1), style);
            rest.remove_prefix(1);
        }
    }
    return result;
}

// Without comments and blank lines, and with continued lines joined.
std::vector<std::string> statementsOf(const std::string& source)
{
    std::vector<std::string> statements;
    for (const std::string_view line : SplitLines(source)) {
        // The continuation is trimmed and joined with no space between: "text = ab" followed by "
        // cd" gives "text = abcd". This test comes first, so an indented "#" continues a statement
        // and does not begin a comment.
        if (line.starts_with(' ') && !statements.empty())
            statements.back() += Trim(line);
        else if (!line.empty() && !line.starts_with('#'))
            statements.emplace_back(line);
    }
    return statements;
}

// What the style editor would show for the settings that the source leaves out.
void deriveTheRest(BibStyleRec& style)
{
    // The first set of separators serves two names and the last one longer lists, as assign()
    // builds them.
    const std::vector<AuthSeps>& separators = style.citation.authors.separators;
    if (!separators.empty()) {
        style.citation.inTextBetweenTwo = MakeInTextSeparator(separators.front().beforeLast);
        style.citation.inTextBeforeLast = MakeInTextSeparator(separators.back().beforeLast);
    }
    // The defaults are made from the templates, so this has to wait until all of those are set.
    // The exchange keeps what was stated, of which only the substitute for a DOI is put back, and
    // only if it is enabled.
    const FieldSubstitutions stated = std::exchange(
        style.bibliography.substitutions, MakeDefaultFieldSubstiutions(style.bibliography.templates));
    if (stated.doiEnabled) {
        style.bibliography.substitutions.doiEnabled = true;
        style.bibliography.substitutions.doiGroups = stated.doiGroups;
    }
    style.footnote.substitutions = MakeDefaultFieldSubstiutions(style.footnote.templates);
}

} // namespace

BibStyleRec StyleCompiler::compile(const CPath& source) const
{
    const auto text = CFileUtils::read(source);
    if (!text)
        fail("can't read", source.utf8());
    BibStyleRec style;
    std::string section;
    for (const std::string& statement : statementsOf(*text)) {
        // The space belongs to the mark: "from = 3" splits into "from" and "3", while "from=3" is
        // refused as no setting.
        const std::size_t equals = statement.find(" =");
        if (statement.starts_with('[') && statement.ends_with(']')) {
            section = statement.substr(1, statement.size() - 2);
        } else if (equals == std::string::npos) {
            fail("no setting in", statement);
        } else if (const std::string_view value = Trim(std::string_view(statement).substr(equals + 2));
                   section.empty() && statement.starts_with("based on =")) {
            // The base style is compiled from the same folder and replaces the whole record.
            // Nothing is lost by that, as this is accepted only before the first section, where no
            // other setting is known.
            style = compile(source.get_item(CPath::item_parent) / (std::string(value) + ".style"));
            // The name, category and comments of the base are dropped; templates and other
            // settings are inherited.
            style.info = {.basedOn = UTF8ToWide(value)};
        } else {
            apply(style, section, statement.substr(0, equals), value);
        }
    }
    style.info.name = source.stem();
    deriveTheRest(style);
    return style;
}

// In the template sections the name is a reference type, not a fixed setting, so they are handled
// before the settings are visited.
void StyleCompiler::apply(BibStyleRec& style, std::string_view section, std::string_view name,
                          std::string_view value) const
{
    if (section == "bibliography templates")
        return setTemplate(style.bibliography.templates, name, value);
    if (section == "footnote templates")
        return setTemplate(style.footnote.templates, name, value);
    if (section == "short form templates")
        return setTemplate(style.footnote.repeated.shortForm.templates, name, value);

    bool known = false;
    // VisitSettings() calls this for every setting there is, and only the one with the same
    // section and name is assigned. The pack is empty or holds one list of choices, which decides
    // between the overloads of assign().
    const auto set = [&](std::string_view itsSection, std::string_view itsName, auto& member,
                         auto... choices) {
        if (itsSection == section && itsName == name) {
            assign(member, value, choices...);
            known = true;
        }
    };
    VisitSettings(set, style);
    if (!known)
        fail("unknown setting in [" + std::string(section) + "]:", name);
}

// "Every field" gives each type a template that repeats the text, with the name of one field for "%".
void StyleCompiler::setTemplate(TemplateMap& templates, std::string_view typeName,
                                std::string_view text) const
{
    const bool everyField = typeName == "Every field";
    bool known = false;
    for (const Quillmark::ReferenceType& type : m_types.types) {
        if (!everyField && type.name != typeName)
            continue;
        // For a type with the fields Author and Year, the text "%; " becomes "Author; Year; ". A
        // template for a single type starts from the text unchanged.
        std::string markup(everyField ? "" : text);
        for (const Quillmark::FieldLabel& field :
             everyField ? std::span(type.fields) : std::span<const Quillmark::FieldLabel>())
            markup += ReplaceAll(text, "%", field.label);
        // The map is keyed by the local number of the type, and a later statement replaces an
        // earlier one. A type's own template therefore has to come after "Every field".
        const auto local = static_cast<std::int16_t>(MapRefType::GlobaltoQM(type.id));
        templates[local] = {local, StyleUtils::TextToGroups(styledText(markup), type)};
        known = true;
    }
    if (!known)
        fail("unknown reference type", typeName);
}

void StyleCompiler::assign(bool& member, std::string_view value) const
{
    // The position in the list is the value: "no" is 0, hence false, and "yes" is 1, hence true.
    assign(member, value, {"no", "yes"});
}

void StyleCompiler::assign(std::int16_t& member, std::string_view value) const
{
    const auto number = ParseInteger(value);
    if (!number)
        fail("no number:", value);
    member = static_cast<std::int16_t>(*number);
}

void StyleCompiler::assign(std::wstring& member, std::string_view value) const
{
    member = UTF8ToWide(unquoted(value));
}

void StyleCompiler::assign(CStyledString& member, std::string_view value) const
{
    member = styledText(unquoted(value));
}

void StyleCompiler::assign(Groups& member, std::string_view value) const
{
    // The setting belongs to no single type, so the fields of the first one are used to recognise
    // names. The list of types must not be empty.
    member = StyleUtils::TextToGroups(styledText(unquoted(value)), m_types.types.front());
}

void StyleCompiler::assign(TemplateMap& member, std::string_view value) const
{
    // Only the first type gets this template. The value is not unquoted on this path, so quote
    // marks would become part of the text.
    setTemplate(member, m_types.types.front().name, value);
}

void StyleCompiler::assign(StyleSortRec& member, std::string_view value) const
{
    // Clears what a base style may have set, so its sort fields don't stay in front of the new
    // ones.
    member = {};
    // The empty first choice only holds place 0, so that "bibliography" gives 1 and "appearance"
    // 2.
    if (value == "appearance" || value == "bibliography")
        return assign(member.sortOrder, value, {"", "bibliography", "appearance"});
    const auto& fields = m_types.types.front().fields;
    for (const std::string_view name : Split(value, ',')) {
        const auto found = std::ranges::find(fields, Trim(name), &Quillmark::FieldLabel::label);
        if (found == fields.end())
            fail("unknown field", name);
        member.fields.sortBy.push_back({MapField::GlobaltoQM(found->field)});
    }
}

void StyleCompiler::assign(std::vector<AuthSeps>& member, std::string_view value) const
{
    // The value is split before it is unquoted, so a separator can't contain "|" itself. With ", "
    // | " and " | ", and " two names give "A and B", and three give "A, B, and C".
    constexpr std::int16_t kMany = 100; // The last set serves longer lists too.
    const auto parts = Split(value, '|');
    if (parts.size() != 3)
        fail("not three separators:", value);
    const CStyledString between = styledText(unquoted(parts[0]));
    member = {{1, 2, between, styledText(unquoted(parts[1]))},
              {3, kMany, between, styledText(unquoted(parts[2]))}};
}

// The code is the position of the value in the list: "sentence" in "as typed", "headline",
// "sentence" gives 2. The match is exact, including case.
template <class Code>
void StyleCompiler::assign(Code& member, std::string_view value, Choices choices) const
{
    const auto* found = std::ranges::find(choices, value);
    if (found == choices.end())
        fail("unknown choice", value);
    member = static_cast<Code>(found - choices.begin());
}

// "no" switches the setting off, leaves the code as it was and need not be among the choices. Any
// other value switches it on and has to be in the list.
template <class Code>
void StyleCompiler::assign(Switchable<Code>& member, std::string_view value, Choices choices) const
{
    member.on = value != "no";
    if (member.on)
        assign(member.code, value, choices);
}
