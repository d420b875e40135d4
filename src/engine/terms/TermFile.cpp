#include "engine/terms/TermFile.h"

#include "engine/core/Guard.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/text/CStringConverter.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"

using namespace Common;
using Quillmark::Term;

namespace Engine {

namespace {

// Far beyond any list of terms, such as one of every journal with its abbreviations: a larger file is of
// another kind, picked by mistake, which would be held several times over as it is decoded.
constexpr std::int64_t kLargestFile = std::int64_t(64) << 20;

bool isUtf16(std::string_view bytes)
{
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// UTF-16 as a whole; else each line as UTF-8 where it is that and as Latin-1 where it isn't, as import reads
// them: files joined together each bring their own.
std::string decoded(std::string_view bytes)
{
    if (isUtf16(bytes))
        return ToUTF8(CStringConverter("UTF-16").decode_lossy(bytes));
    if (IsValidUTF8(bytes))
        return std::string(bytes);
    const CStringConverter latin1(Orvane::CP::enc_windows_latin1);
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size() - 1) + 1;
        const std::string_view line = bytes.substr(start, end - start);
        if (IsValidUTF8(line))
            text.append(line);
        else
            text.append(ToUTF8(latin1.decode_lossy(line)));
        start = end;
    }
    return text;
}

// Byte-order marks and spaces, which a list trims, before a line's first term are no part of it. Files joined
// together bring their marks along, and converters repeat them; one left there would be taken for the file's
// own once the list is exported and read again.
std::string_view withoutLeadingMarks(std::string_view line)
{
    constexpr std::string_view mark = "\xEF\xBB\xBF", spaces = " \v\f"; // A tab begins the next column.
    while (line.starts_with(mark) || (!line.empty() && spaces.find(line.front()) != spaces.npos))
        line.remove_prefix(line.starts_with(mark) ? mark.size() : 1);
    return line;
}

} // namespace

std::vector<Term> ReadTermFile(const CPath& file)
{
    Require(CFileUtils::size(file).value_or(0) <= kLargestFile, Status::FileTooLarge);
    const auto bytes = CFileUtils::read(file);
    Require(bytes.has_value(), file.exists() ? Status::FileAccessDenied : Status::NotFound);
    // No text holds a NUL: this is another kind of file, such as a library, whose lines would be garbage.
    Require(isUtf16(*bytes) || bytes->find('\0') == std::string::npos, Status::ConversionError);
    const std::string text = decoded(*bytes);
    Require(text.find('\0') == std::string::npos, Status::ConversionError);
    std::vector<Term> terms;
    for (const std::string_view line : NonEmptyLines(text)) {
        const std::vector<std::string_view> columns = Split(withoutLeadingMarks(line), '\t');
        if (columns.empty())
            continue;
        Term& term = terms.emplace_back(Term{std::string(columns[0])});
        for (std::size_t i = 1; i < columns.size() && i <= term.abbreviations.size(); ++i)
            term.abbreviations[i - 1] = columns[i];
    }
    return terms;
}

void WriteTermFile(const CPath& file, std::span<const Term> terms)
{
    std::string text;
    for (const Term& term : terms)
        text.append(Trim(term.text + '\t' + Join(term.abbreviations, "\t"))).append("\n");
    if (Status why = Status::Ok; !CFileUtils::write(file, text, &why))
        Fail(why);
}

} // namespace Engine
