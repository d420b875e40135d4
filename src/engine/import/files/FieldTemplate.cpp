/*
 * Turns the typed text of a template row into pieces and back. Parse goes from left to right,
 * takes the longest field name at each place and, where there is none, a stretch of literal text.
 * The way back joins the pieces with the names that the type now gives the fields. Both use the
 * same ordered list of labels.
 */
#include "engine/import/files/FieldTemplate.h"

#include "engine/core/Registry.h"
#include "services/FilterParameter.h"
#include "services/IRefTypeService.h"

using Quillmark::FieldLabel;

namespace Engine {

namespace {

// The type's own come first, so they win over Generic's.
std::vector<FieldLabel> labelsOf(RefType type)
{
    const auto types = Service<Quillmark::IRefTypeService>(OVServices::ServiceID::ReferenceTypes);
    // The text for ignored input leads the list, so it wins over a field whose name is the same.
    std::vector<FieldLabel> labels{{Field::None, std::string(Quillmark::kIgnoredText)}};
    for (const auto* source : {types->GetReferenceType(type), types->GetReferenceType(RefType::Generic),
                               types->GetBuiltInType(RefType::Generic)}) {
        if (source)
            labels.insert(labels.end(), source->fields.begin(), source->fields.end());
    }
    return labels;
}

bool isWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c));
}

const FieldLabel* longestLabelAt(std::string_view text, const std::vector<FieldLabel>& labels)
{
    const FieldLabel* longest = nullptr;
    for (const FieldLabel& candidate : labels) {
        const std::size_t length = candidate.label.size();
        if (length == 0 || !text.starts_with(candidate.label) || (longest && length <= longest->label.size()))
            continue;
        // A name must end where a word does: "Year" is found in "Year," but not in "Yearly", where
        // the letters on both sides of the cut are word characters.
        if (length == text.size() || !isWordCharacter(text[length - 1]) || !isWordCharacter(text[length]))
            longest = &candidate;
    }
    return longest;
}

// Of the quotation, subfield code, word or single sign with which the text begins.
std::size_t literalLength(std::string_view text, std::string_view subfieldDelimiter)
{
    // For a text of `ab`c the closing quote is at 3 and the length is 4. Without a closing quote,
    // the rest of the text is literal.
    if (text.front() == FieldTemplate::kQuote)
        return std::min(text.find(FieldTemplate::kQuote, 1), text.size() - 1) + 1;
    if (!subfieldDelimiter.empty() && text.starts_with(subfieldDelimiter))
        return std::min(subfieldDelimiter.size() + 1, text.size());
    // At least 1, since a sign such as a comma is no word character and Parse would otherwise
    // never get past it.
    return std::max<std::size_t>(std::ranges::find_if_not(text, isWordCharacter) - text.begin(), 1);
}

} // namespace

FieldTemplate FieldTemplate::Parse(std::string_view text, RefType type, std::string_view subfieldDelimiter)
{
    const std::vector<FieldLabel> labels = labelsOf(type);
    FieldTemplate parsed;
    while (!text.empty()) {
        if (const FieldLabel* label = longestLabelAt(text, labels)) {
            parsed.pieces.push_back({label->field});
            text.remove_prefix(label->label.size());
        } else {
            const std::size_t length = literalLength(text, subfieldDelimiter);
            parsed.addLiteral(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return parsed;
}

std::string FieldTemplate::text(RefType type) const
{
    const std::vector<FieldLabel> labels = labelsOf(type);
    std::string text;
    for (const Piece& piece : pieces) {
        if (!piece.field) {
            text += piece.literal;
        } else {
            const auto label = std::ranges::find(labels, *piece.field, &FieldLabel::field);
            text += label == labels.end() ? Quillmark::kIgnoredText : std::string_view(label->label);
        }
    }
    return text;
}

void FieldTemplate::addLiteral(std::string_view literal)
{
    // Neighbouring literals grow into one piece; a new one starts only at the beginning or after a
    // field, ignored text included.
    if (pieces.empty() || pieces.back().field)
        pieces.emplace_back();
    pieces.back().literal += literal;
}

} // namespace Engine
