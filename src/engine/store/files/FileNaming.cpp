/*
 * Builds a file name stem for a PDF from the fields of its record. The constructor settles which
 * fields count, from the given options or the preferences; appliesTo() tells whether a file is to
 * be named at all, and stemFor() shortens each field's text to a part and joins the parts with
 * hyphens.
 */
#include "engine/store/files/FileNaming.h"

#include "engine/query/FieldNames.h"
#include "foundation/files/CPath.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/record/QMRecord.h"
#include "foundation/text/PersonName.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

using Quillmark::RenameOptions;

namespace Engine {

namespace {

constexpr std::size_t kMaxPartLength = 60;
constexpr std::wstring_view kExtension = L".pdf";
constexpr std::wstring_view kRefused = LR"(\/:*?"<>|)";

RenameOptions preferredOptions()
{
    using namespace Common::Preferences;
    RenameOptions options{static_cast<RenameOptions::Scheme>(nPdfAutoRenameOption.value())};
    const std::wstring fieldIds = strPdfAutoRenameCustomOption.value();
    // Field numbers parted by spaces; a word that isn't an integer is skipped.
    for (const std::wstring_view id : Common::Split(fieldIds, L' ')) {
        if (const auto number = Common::ParseInteger(id))
            options.fields.push_back(static_cast<Field>(*number));
    }
    return options;
}

std::vector<Field> fieldsOf(const RenameOptions& options)
{
    using enum RenameOptions::Scheme;
    switch (options.scheme) {
    case AuthorTitle: return {Field::Author, Field::Title};
    case AuthorYear: return {Field::Author, Field::Year};
    case AuthorYearTitle: return {Field::Author, Field::Year, Field::Title};
    case Title: return {Field::Title};
    case Custom: return options.fields;
    // Reached by any other scheme number, also one read from the preferences. Without fields
    // appliesTo() is false, so no file is renamed.
    default: return {};
    }
}

std::wstring partFor(Field field, std::string text)
{
    // The field holds the type as a number, and text that isn't one counts as type 0.
    if (field == Field::ReferenceType)
        text = TypeName(static_cast<RefType>(Common::ParseInteger(text).value_or(0)));
    std::wstring part = FirstParagraph(Common::UTF8ToWide(Common::Trim(text)));
    if (IsAuthorField(field))
        part = std::wstring(PersonName::Parse(part).surname);
    // What a file name can't hold parts words, so that the name's separators stay the only ones.
    std::ranges::replace_if(
        part, [](wchar_t c) { return c < L' ' || kRefused.find(c) != kRefused.npos; }, L' ');
    part = Common::CollapseSpaces(part);
    // The title that an imported PDF gets from its file, "<paper.pdf>", names it "paper.pdf" again.
    if (part.size() > kExtension.size() &&
        Orvane::EqualsIgnoringCase(std::wstring_view(part).substr(part.size() - kExtension.size()),
                                   kExtension))
        part.resize(part.size() - kExtension.size());
    // Cuts at the last space up to position 60, so that no word is broken. Without a space rfind
    // gives npos, and min falls back to a hard cut at 60.
    if (part.size() > kMaxPartLength)
        part.resize(std::min(part.rfind(L' ', kMaxPartLength), kMaxPartLength));
    // Trailing punctuation would run into the hyphen that follows. If nothing else is there, npos
    // + 1 wraps to 0 and the part comes out empty.
    return part.substr(0, part.find_last_not_of(L" .,;:-") + 1);
}

} // namespace

FileNaming::FileNaming(const RenameOptions& options)
    : m_fields(fieldsOf(options.scheme == RenameOptions::Scheme::AsPreferred ? preferredOptions() : options))
{
}

bool FileNaming::appliesTo(std::string_view fileName) const
{
    const std::wstring extension = CPath(std::string(fileName)).copy_unicode_item(CPath::item_extension);
    return !m_fields.empty() && Orvane::EqualsIgnoringCase(extension, L"pdf");
}

std::string FileNaming::stemFor(const Quillmark::IPdfCollection::FieldTexts& record) const
{
    std::vector<std::wstring> parts;
    for (const Field field : m_fields) {
        // Empty parts are left out so that no hyphen stands alone: author "Smith" with year "2004"
        // gives "Smith-2004", without a year just "Smith". A missing `record` function reads as
        // empty text.
        if (std::wstring part = partFor(field, record ? record(field) : ""); !part.empty())
            parts.push_back(std::move(part));
    }
    return Common::ToUTF8(Common::Join(parts, L"-"));
}

} // namespace Engine
