/*
 * Lays one format over another, member by member, and supplies the shared empty formats. Both
 * kinds of format go through one template, driven by a tuple of their optional members.
 */
#include "writer/model/Formats.h"

#include <tuple>

namespace Writer {

namespace {

using C = CharacterFormat;
using P = ParagraphFormat;
// An optional member that is missing from its tuple is ignored by overlay and impose. The style
// and `kept` are not in them, so they stay as they are.
constexpr std::tuple kCharacterMembers{&C::font,      &C::size,       &C::bold,      &C::italic,
                                       &C::underline, &C::struck,     &C::smallCaps, &C::allCaps,
                                       &C::hidden,    &C::noProofing, &C::script,    &C::colour};
constexpr std::tuple kParagraphMembers{&P::alignment,   &P::leftIndent, &P::rightIndent, &P::firstLineIndent,
                                       &P::spaceBefore, &P::spaceAfter, &P::lineSpacing, &P::pageBreakBefore,
                                       &P::list,        &P::listLevel};

template <class Format, class Members>
void takeOver(Format& format, const Format& over, const Format* inherited, const Members& members)
{
    const auto take = [&](auto member) {
        // Unset members of `over` change nothing. If bold is wanted and inherited, the format's
        // own bold is cleared, even if it was false; if false is wanted and nothing inherited,
        // false is set, since unset and false differ.
        if (over.*member)
            format.*member = inherited && inherited->*member == over.*member ? std::nullopt : over.*member;
    };
    std::apply([&](auto... member) { (take(member), ...); }, members);
}

} // namespace

void CharacterFormat::overlay(const CharacterFormat& over)
{
    takeOver<C>(*this, over, nullptr, kCharacterMembers);
}

void CharacterFormat::impose(const CharacterFormat& wanted, const CharacterFormat& inherited)
{
    takeOver(*this, wanted, &inherited, kCharacterMembers);
}

void ParagraphFormat::overlay(const ParagraphFormat& over)
{
    takeOver<P>(*this, over, nullptr, kParagraphMembers);
}

void ParagraphFormat::impose(const ParagraphFormat& wanted, const ParagraphFormat& inherited)
{
    takeOver(*this, wanted, &inherited, kParagraphMembers);
}

const CharacterFormatPtr& PlainCharacters()
{
    // One object for all callers: pieces compare their formats by pointer, so separate empty
    // formats would count as different.
    static const CharacterFormatPtr plain = std::make_shared<CharacterFormat>();
    return plain;
}

const ParagraphFormatPtr& PlainParagraph()
{
    static const ParagraphFormatPtr plain = std::make_shared<ParagraphFormat>();
    return plain;
}

} // namespace Writer
