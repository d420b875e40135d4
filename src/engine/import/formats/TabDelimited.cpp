#include "engine/import/formats/TabDelimited.h"

#include "engine/core/Registry.h"
#include "engine/import/filter/FilterRules.h"
#include "engine/import/filter/LineReader.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextPieces.h"
#include "services/IRefTypeService.h"

#include <functional>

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

// A cell whose quotation can't be told apart from what it holds is taken as it stands. Spreadsheets quote a
// cell that holds a quotation mark or a comma.
std::string cellOf(std::string_view cell)
{
    cell = Trim(cell);
    const std::string_view inner = cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : cell;
    const bool quoted = cell.size() >= 2 && cell.starts_with('"') && cell.ends_with('"') &&
                        Common::ReplaceAll(inner, "\"\"", "").find('"') == std::string::npos;
    return quoted ? Common::ReplaceAll(inner, "\"\"", "\"") : std::string(cell);
}

struct Cells {
    std::vector<std::string> texts;
    bool open = false;          // The text ends inside a quotation: the reference goes on in the next line.
    bool brokenOutside = false; // A line of it ends outside a quotation.
};

// A quoted cell may hold tabs and line breaks too, as spreadsheets write them, with its quotation marks
// doubled; a cell whose quotation is followed by more than spaces is taken as it stands.
Cells cellsOf(std::string_view text)
{
    Cells cells;
    for (std::size_t at = 0;;) {
        if (const std::size_t start = text.find_first_not_of(' ', at);
            start != std::string_view::npos && text[start] == '"') {
            std::string inner;
            std::size_t close = start + 1;
            for (; close < text.size(); ++close) {
                if (text[close] != '"')
                    inner += text[close];
                else if (close + 1 < text.size() && text[close + 1] == '"')
                    inner += text[++close];
                else
                    break;
            }
            if (close >= text.size()) {
                cells.open = true;
                for (const std::string_view cell : Common::Split(text.substr(at), '\t'))
                    cells.texts.push_back(cellOf(cell));
                return cells;
            }
            if (const std::size_t after = text.find_first_not_of(' ', close + 1);
                after == std::string_view::npos || text[after] == '\t') {
                cells.texts.push_back(std::move(inner));
                if (after == std::string_view::npos)
                    return cells;
                at = after + 1;
                continue;
            }
        }
        const std::size_t end = text.find('\t', at);
        const std::string_view cell = text.substr(at, end == std::string_view::npos ? end : end - at);
        cells.brokenOutside |= cell.find('\r') != std::string_view::npos;
        cells.texts.push_back(cellOf(cell));
        if (end == std::string_view::npos)
            return cells;
        at = end + 1;
    }
}

std::vector<Field> columnsOf(std::string_view line, RefType type)
{
    std::vector<Field> columns;
    for (const std::string& name : cellsOf(line).texts) {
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

RecordDraft recordOf(const std::vector<std::string>& cells, std::span<const Field> columns, RefType type)
{
    RecordDraft record;
    record.type = type;
    for (std::size_t i = 0; i < std::min(cells.size(), columns.size()); ++i) {
        if (columns[i] == Field::ReferenceType)
            record.type = cells[i].empty() ? type : typeNamed(cells[i], RefType::Generic);
        else
            record.setText(columns[i], IsListField(columns[i]) ? entriesOf(columns[i], cells[i]) : cells[i]);
    }
    return record;
}

// A quotation that is still open after this many lines, or that ends before more than a cell's end, is taken
// for none: each line is a reference.
constexpr std::size_t kMostLinesOfACell = 1000;

// The cells of the reference that begins with this line, and goes on in the lines that a quoted cell holds.
void readReference(std::string_view first, LineReader& lines,
                   const std::function<void(const std::vector<std::string>&)>& take)
{
    std::string text(first);
    Cells cells = cellsOf(text);
    std::vector<std::string> held{text};
    while (cells.open && held.size() < kMostLinesOfACell) {
        const auto next = lines.next();
        if (!next)
            break;
        held.emplace_back(*next);
        text += '\r';
        text += *next;
        cells = cellsOf(text);
    }
    if (!cells.open && !cells.brokenOutside)
        return take(cells.texts);
    for (const std::string& line : held) {
        if (!Trim(line).empty())
            take(cellsOf(line).texts);
    }
}

} // namespace

bool Recognizes(std::string_view firstLine, std::string_view secondLine)
{
    const bool hasTypeLine = firstLine.starts_with(kTypeMark);
    const std::vector<std::string> names = cellsOf(hasTypeLine ? secondLine : firstLine).texts;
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
        else
            readReference(*line, lines, [&](const std::vector<std::string>& cells) {
                if (RecordDraft record = recordOf(cells, columns, type); !record.fields().empty())
                    receiver(std::move(record), lines.bytesRead());
            });
    }
}

} // namespace Engine::TabDelimited
