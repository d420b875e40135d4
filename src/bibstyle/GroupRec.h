#pragma once

#include "foundation/text/CStyledString.h"
#include "services/LocalNumbering.h"

#include <map>

namespace Orvane {

// What a group can print: a field by its local number (MapField), or one of the special things.
namespace LocalField {
inline constexpr int None = 0; // The group is only literal text.
inline constexpr int ReferenceType = MapField::GlobaltoQM(Field::ReferenceType);
inline constexpr int Author = MapField::GlobaltoQM(Field::Author);
inline constexpr int Year = MapField::GlobaltoQM(Field::Year);
inline constexpr int Title = MapField::GlobaltoQM(Field::Title);
inline constexpr int Pages = MapField::GlobaltoQM(Field::Pages);
inline constexpr int SecondaryTitle = MapField::GlobaltoQM(Field::SecondaryTitle);
inline constexpr int Volume = MapField::GlobaltoQM(Field::Volume);
inline constexpr int Editor = MapField::GlobaltoQM(Field::SecondaryAuthor);
inline constexpr int BookEditor = MapField::GlobaltoQM(Field::TertiaryAuthor);
inline constexpr int Translator = MapField::GlobaltoQM(Field::SubsidiaryAuthor);
inline constexpr int Url = MapField::GlobaltoQM(Field::Url);
inline constexpr int Pmcid = MapField::GlobaltoQM(Field::Custom2);
inline constexpr int PmcidSubstitute = MapField::GlobaltoQM(Field::Custom6);
inline constexpr int ShortTitle = MapField::GlobaltoQM(Field::ShortTitle);
inline constexpr int Doi = MapField::GlobaltoQM(Field::Doi);

inline constexpr int Citation = 0x4000; // The work as it is cited in the text.
inline constexpr int BibliographyNumber = 0x4001;
inline constexpr int RecordNumber = MapField::kRecordNumber;
inline constexpr int Tab = 0x4003;
inline constexpr int Nothing = 0x4004;
inline constexpr int LineBreak = 0x4005;
inline constexpr int CitedPages = 0x4006;
} // namespace LocalField

// Templates are kept under local type numbers (MapRefType). Generic's serves each type that has none.
inline constexpr std::int16_t kGenericTemplate = MapRefType::GlobaltoQM(RefType::Generic);

using QuotePositions = std::vector<std::uint16_t>;

// A field of a template with the literal text that comes and goes with it.
struct GroupRec {
    std::int32_t fieldId = LocalField::None;
    TextStyle style;
    bool barBefore = false;
    CStyledString prefix;
    QuotePositions prefixQuotes; // Where the template text had backquotes; see HideQuotes.
    CStyledString suffix;
    QuotePositions suffixQuotes;

    bool operator==(const GroupRec&) const = default;
};

using Groups = std::vector<GroupRec>;

struct WtFmtRec {
    std::int16_t refType = 0;
    Groups groups;

    bool operator==(const WtFmtRec&) const = default;
};

using TemplateMap = std::map<std::int16_t, WtFmtRec>;

} // namespace Orvane
