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
    constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return ToUTF8(CStringConverter("UTF-16").decode_lossy(bytes));
    if (!IsValidUTF8(bytes))
        return ToUTF8(CStringConverter(Orvane::CP::enc_windows_latin1).decode_lossy(bytes));
    return std::string(bytes.substr(bytes.starts_with(utf8Mark) ? utf8Mark.size() : 0));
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
