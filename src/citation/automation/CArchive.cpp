/*
 * Turns values into bytes and back, with one function per type for both directions. Storing
 * appends to m_stored; loading takes bytes off the front of m_rest and overwrites the value. The
 * bytes don't say what comes next, so both sides must transfer the same types in the same order.
 */
#include "citation/automation/CArchive.h"

#include "foundation/strings/LocalString.h"
#include "foundation/text/CStyledString.h"

#include <algorithm>

namespace {

constexpr std::uint16_t kLongCountFollows = 0xFFFF;
constexpr std::size_t kMaxRuns = 0xFFFF;
constexpr int kMaxPointSize = 255;

// Each run needs a length of at least 1 and a size up to 255, and the lengths must add up to the
// text's, such as 2 and 3 for five characters.
bool runsFit(const CStyleRunArray& runs, std::size_t textLength)
{
    std::size_t covered = 0;
    for (const CStyleRunElement& run : runs) {
        if (run.length < 1 || run.style.size > kMaxPointSize)
            return false;
        covered += run.length;
    }
    return covered == textLength;
}

} // namespace

static void Serialize(CArchive& archive, CStyleRunElement& run)
{
    std::wstring font(run.style.font.text());
    archive(run.length, run.style.face, run.style.size, font, run.style.characterSet);
    if (archive.IsLoading())
        run.style.font = FontName(font);
}

CArchiveException::CArchiveException()
    : std::runtime_error(Common::LocalString("An error occurred while reading serialized data."))
{
}

std::string_view CArchive::take(std::size_t count)
{
    // Checked first, so that a count beyond what is left throws instead of giving a short value.
    if (count > m_rest.size())
        throw CArchiveException();
    const std::string_view taken = m_rest.substr(0, count);
    m_rest.remove_prefix(count);
    return taken;
}

// Loading ignores count and returns the one it reads.
std::uint32_t CArchive::transferCount(std::size_t count)
{
    auto stored = static_cast<std::uint32_t>(count);
    transfer(stored);
    return stored;
}

void CArchive::transfer(bool& flag)
{
    std::int32_t number = flag;
    transfer(number);
    if (m_loading)
        flag = number != 0;
}

void CArchive::transfer(std::string& bytes)
{
    const std::uint32_t size = transferCount(bytes.size());
    if (m_loading)
        bytes = take(size);
    else
        m_stored += bytes;
}

void CArchive::transfer(std::wstring& text)
{
    if (m_loading) {
        text = Common::UTF8ToWide(take(transferCount(0)));
        return;
    }
    std::string utf8 = Common::ToUTF8(text.c_str());
    transfer(utf8);
}

void CArchive::transfer(CStyledString& text)
{
    std::wstring characters = text.text();
    CStyleRunArray runs = text.runs();
    // The number of runs travels in 16 bits, so a text with more gives up its styles for one plain
    // run.
    if (runs.size() > kMaxRuns)
        runs = {{text.length(), {}}};
    std::uint8_t hasStyles = runs.size() != 1 || runs.front().style != TextStyle();
    (*this)(characters, hasStyles);
    if (hasStyles) {
        auto count = static_cast<std::uint16_t>(runs.size());
        transfer(count);
        transferElements(runs, count);
    } else {
        // A single plain run travels as its length alone; loading needs an element to read it
        // into.
        runs.resize(1);
        transfer(runs.front().length);
    }
    // Runs that don't fit the text are dropped, and its characters are kept without styles.
    if (m_loading)
        text = runsFit(runs, characters.size()) ? CStyledString::FromRuns(characters, runs) : characters;
}

void CArchive::transfer(std::vector<std::wstring>& texts)
{
    // 70,000 texts write 0xFFFF and then 70,000 in 32 bits. Exactly 65,535 take the long form too,
    // because the short count then equals the mark.
    auto count = static_cast<std::uint16_t>(std::min<std::size_t>(texts.size(), kLongCountFollows));
    transfer(count);
    transferElements(texts, count == kLongCountFollows ? transferCount(texts.size()) : count);
}

void CArchive::transfer(std::set<int>& numbers)
{
    std::vector<int> ascending(numbers.begin(), numbers.end());
    transfer(ascending);
    if (m_loading)
        numbers = {ascending.begin(), ascending.end()};
}
