#include "engine/import/formats/TabDelimited.h"

#include "engine/core/Registry.h"
#include "engine/import/filter/FilterRules.h"
#include "engine/import/filter/LineReader.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "services/IRefTypeService.h"

#include <deque>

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

// The lines of a table, and those read ahead for a quotation that turned out to be none, which are read
// again.
class TableLines {
public:
    explicit TableLines(LineReader* lines) : m_lines(lines) {}

    std::optional<std::string> next()
    {
        if (!m_again.empty()) {
            std::string line = std::move(m_again.front());
            m_again.pop_front();
            return line;
        }
        if (const auto line = m_lines ? m_lines->next() : std::nullopt)
            return std::string(*line);
        return std::nullopt;
    }

    // The lines after the first line break of `text`, which are read next.
    void readAgain(std::string_view text)
    {
        const std::vector<std::string_view> lines = Common::Split(text, '\r');
        m_again.insert(m_again.begin(), lines.begin(), lines.end());
    }

private:
    LineReader* m_lines;
    std::deque<std::string> m_again;
};

// A quotation that is still open after this many lines is taken for none.
constexpr std::size_t kMostLinesOfACell = 1000;

// Whether each line of `text` that holds anything, read as it stands, is a whole row of a table of `columns`
// columns, as every line of an export that quotes nothing is.
bool holdsWholeRows(std::string_view text, std::size_t columns)
{
    return std::ranges::all_of(Common::Split(text, '\r'), [&](std::string_view line) {
        return Trim(line).empty() || static_cast<std::size_t>(std::ranges::count(line, '\t')) + 1 == columns;
    });
}

// The cells of a line as it stands, its quotation marks text but those that quote a cell of their own.
std::vector<std::string> plainCellsOf(std::string_view line)
{
    std::vector<std::string> cells;
    for (const std::string_view cell : Common::Split(line, '\t'))
        cells.push_back(cellOf(cell));
    return cells;
}

// The cells of the reference that begins with `text`, and goes on in the lines that its quoted cells hold, in
// a table of `columns` columns (0 when they aren't known yet). A quoted cell may hold tabs and line breaks,
// as spreadsheets write them, with its quotation marks doubled; it ends in a quotation mark followed by no
// more than spaces before a tab or the line's end. A cell whose quotation doesn't end so is taken as it
// stands, to its line's end at most, and the lines read ahead for it are read again, as the next references.
// So is a quotation that holds a tab or a line break where each line it takes in is a whole row by itself, as
// in an export that quotes nothing: its quotation mark is text, which a mark at the end of a later cell
// doesn't close. Either way what such a quotation went through holds no quotation mark that isn't doubled,
// but in its last line, so that read again it begins no quotation before that line, and no line is read more
// than three times.
std::vector<std::string> cellsOf(std::string text, TableLines& more, std::size_t columns)
{
    std::vector<std::string> cells;
    std::size_t lineCount = 1;
    bool spansCells = false;
    std::size_t rowEnd = std::string::npos; // The line break after the row, if the text goes on.
    // The cell that begins at `at` as it stands; answers where the next one begins, or npos at the line's
    // end.
    const auto takePlain = [&](std::size_t at) {
        const std::size_t end = std::min(text.find_first_of("\t\r", at), text.size());
        cells.push_back(cellOf(std::string_view(text).substr(at, end - at)));
        if (end < text.size() && text[end] == '\t')
            return end + 1;
        if (end < text.size())
            rowEnd = end;
        return std::string::npos;
    };
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos || text[start] != '"') {
            at = takePlain(at);
            continue;
        }
        std::string inner;
        std::size_t close = start + 1;
        for (;; ++close) {
            if (close == text.size()) {
                std::optional<std::string> next;
                if (lineCount == kMostLinesOfACell || !(next = more.next()))
                    break;
                ++lineCount;
                text += '\r';
                text += *next;
            }
            if (text[close] != '"')
                inner += text[close];
            else if (close + 1 < text.size() && text[close + 1] == '"')
                inner += text[++close];
            else
                break;
        }
        const std::size_t after = close < text.size() ? text.find_first_not_of(' ', close + 1) : close;
        if (close == text.size() ||
            (after != std::string::npos && text[after] != '\t' && text[after] != '\r')) {
            at = takePlain(at);
            continue;
        }
        spansCells = spansCells || inner.find_first_of("\t\r") != std::string::npos;
        cells.push_back(std::move(inner));
        if (after == std::string::npos)
            break;
        if (text[after] == '\r') {
            rowEnd = after;
            break;
        }
        at = after + 1;
    }
    if (spansCells && columns > 1 && holdsWholeRows(std::string_view(text).substr(0, rowEnd), columns)) {
        const std::size_t lineEnd = text.find('\r');
        cells = plainCellsOf(std::string_view(text).substr(0, lineEnd));
        rowEnd = lineEnd;
    }
    if (rowEnd != std::string::npos)
        more.readAgain(std::string_view(text).substr(rowEnd + 1));
    return cells;
}

// The cells of one line.
std::vector<std::string> cellsOf(std::string_view line)
{
    TableLines none(nullptr);
    return cellsOf(std::string(line), none, 0);
}

std::vector<Field> columnsOf(std::string_view line, RefType type)
{
    std::vector<Field> columns;
    for (const std::string& name : cellsOf(line)) {
        columns.push_back(fieldNamed(name, type));
        if (columns.back() == Field::None && !name.empty()) {
            constexpr std::size_t kShownLength = 60; // Characters, so that none is cut in two.
            throw TranslationError(
                wLocalString("IDS_IMPORT_UNKNOWN_COLUMN", Common::UTF8ToWide(name).substr(0, kShownLength)));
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
    LineReader reader(bytes, translation);
    TableLines lines(&reader);
    while (auto line = lines.next()) {
        if (Trim(*line).empty())
            continue;
        if (columns.empty() && line->starts_with(kTypeMark))
            type = typeNamed(Trim(line->substr(1)), RefType::Generic);
        else if (columns.empty())
            columns = columnsOf(*line, type);
        else if (RecordDraft record =
                     recordOf(cellsOf(std::move(*line), lines, columns.size()), columns, type);
                 !record.fields().empty())
            receiver(std::move(record), reader.bytesRead());
    }
}

} // namespace Engine::TabDelimited
