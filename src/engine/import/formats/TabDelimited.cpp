#include "engine/import/formats/TabDelimited.h"

#include "engine/core/Registry.h"
#include "engine/import/filter/FilterRules.h"
#include "engine/import/filter/LineReader.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextPieces.h"
#include "services/IRefTypeService.h"

using Common::Trim;

namespace Engine::TabDelimited {

namespace {

constexpr std::string_view kTypeColumn = "Reference Type";
constexpr char kTypeMark = '*';

CBasePtr<Quillmark::IRefTypeService> referenceTypes()
{
    return Service<Quillmark::IRefTypeService>(OVServices::ServiceID::ReferenceTypes);
}

bool sameName(std::string_view a, std::string_view b)
{
    return qstrnicmp(a.data(), std::ssize(a), b.data(), std::ssize(b)) == 0;
}

RefType typeNamed(std::string_view name, RefType otherwise)
{
    for (const Quillmark::ReferenceType& type : referenceTypes()->GetReferenceTypes()) {
        if (sameName(type.name, name))
            return type.id;
    }
    return otherwise;
}

Field fieldNamed(std::string_view name, RefType type)
{
    if (sameName(name, kTypeColumn))
        return Field::ReferenceType;
    for (const RefType source : {RefType::Generic, type}) {
        for (const auto& [field, label] : referenceTypes()->GetReferenceType(source)->fields) {
            if (sameName(label, name))
                return field;
        }
    }
    return Field::None;
}

// Spreadsheets quote a cell that holds a quotation mark or a comma.
std::vector<std::string> cellsOf(std::string_view line)
{
    std::vector<std::string> cells;
    for (std::string_view cell : Common::Split(line, '\t')) {
        cell = Trim(cell);
        const std::string_view inner = cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : cell;
        const bool quoted = cell.size() >= 2 && cell.starts_with('"') && cell.ends_with('"') &&
                            Common::ReplaceAll(inner, "\"\"", "").find('"') == std::string::npos;
        cells.push_back(quoted ? Common::ReplaceAll(inner, "\"\"", "\"") : std::string(cell));
    }
    return cells;
}

std::vector<Field> columnsOf(std::string_view line, RefType type)
{
    std::vector<Field> columns;
    for (const std::string& name : cellsOf(line)) {
        columns.push_back(fieldNamed(name, type));
        if (columns.back() == Field::None && !name.empty()) {
            constexpr std::size_t kShownLength = 60;
            throw TranslationError(wLocalString("IDS_IMPORT_UNKNOWN_COLUMN", name.substr(0, kShownLength)));
        }
    }
    return columns;
}

std::string entriesOf(Field field, std::string text)
{
    // An address has both separators in it.
    if (field == Field::Url || field == Field::FileAttachments)
        text = Common::ReplaceAll(text, "; ", "\r");
    else
        text = Common::ReplaceAll(Common::ReplaceAll(text, "//", "\r"), ";", "\r");
    return Common::Join(Common::NonEmptyLines(text), "\r");
}

RecordDraft recordOf(std::string_view line, std::span<const Field> columns, RefType type)
{
    RecordDraft record;
    record.type = type;
    const std::vector<std::string> cells = cellsOf(line);
    for (std::size_t i = 0; i < std::min(cells.size(), columns.size()); ++i) {
        if (columns[i] == Field::ReferenceType)
            record.type = cells[i].empty() ? type : typeNamed(cells[i], RefType::Generic);
        else
            record.setText(columns[i], IsListField(columns[i]) ? entriesOf(columns[i], cells[i]) : cells[i]);
    }
    return record;
}

} // namespace

bool Recognizes(std::string_view firstLine, std::string_view secondLine)
{
    const bool hasTypeLine = firstLine.starts_with(kTypeMark);
    const std::vector<std::string> names = cellsOf(hasTypeLine ? secondLine : firstLine);
    const auto known = std::ranges::count_if(
        names, [](const std::string& name) { return fieldNamed(name, gDefaultRefType) != Field::None; });
    return known >= 2;
}

void Read(std::string_view bytes, std::string_view translation, const RecordReceiver& receiver)
{
    ByteStream stream(bytes);
    Read(stream, translation, receiver);
}

void Read(ByteStream& bytes, std::string_view translation, const RecordReceiver& receiver)
{
    RefType type = gDefaultRefType;
    std::vector<Field> columns;
    LineReader lines(bytes, translation);
    while (const auto line = lines.next()) {
        if (Trim(*line).empty())
            continue;
        if (columns.empty() && line->starts_with(kTypeMark))
            type = typeNamed(Trim(line->substr(1)), RefType::Generic);
        else if (columns.empty())
            columns = columnsOf(*line, type);
        else if (RecordDraft record = recordOf(*line, columns, type); !record.fields().empty())
            receiver(std::move(record), lines.bytesRead());
    }
}

} // namespace Engine::TabDelimited
