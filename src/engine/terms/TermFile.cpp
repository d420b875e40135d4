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

std::string decoded(std::string_view bytes)
{
    std::string text;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        text = ToUTF8(CStringConverter("UTF-16").decode_lossy(bytes));
    else if (!IsValidUTF8(bytes))
        text = ToUTF8(CStringConverter(Orvane::CP::enc_windows_latin1).decode_lossy(bytes));
    else
        text = bytes;
    // No mark is part of the first term, nor are those that careless converters repeat: one left there
    // would be taken for the file's own when the list is exported and read again.
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    std::size_t marks = 0;
    while (std::string_view(text).substr(marks).starts_with(mark))
        marks += mark.size();
    return text.erase(0, marks);
}

} // namespace

std::vector<Term> ReadTermFile(const CPath& file)
{
    const auto bytes = CFileUtils::read(file);
    Require(bytes.has_value(), file.exists() ? Status::FileAccessDenied : Status::NotFound);
    const std::string text = decoded(*bytes);
    std::vector<Term> terms;
    for (const std::string_view line : NonEmptyLines(text)) {
        const std::vector<std::string_view> columns = Split(line, '\t');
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
    Require(CFileUtils::write(file, text), Status::WritePermission);
}

} // namespace Engine
