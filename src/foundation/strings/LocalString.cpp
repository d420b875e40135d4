/*
 * Looks up the texts shown to the user and fills in their placeholders. One shared StringTable
 * reads the files under :/strings when first asked and keeps their lines; wLocalString falls back
 * to the key when the table has no text. FillPlaceholders works on the resulting pattern and knows
 * nothing of the table. The mutex guards both the map and the set of files read, and find returns
 * a copy, so a text stays usable after the lock is released.
 */
#include "foundation/strings/LocalString.h"

#include "foundation/strings/StringTables.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <map>
#include <mutex>
#include <optional>

namespace Common {
namespace {

std::wstring unescaped(std::wstring_view text)
{
    // The two strings match by position. A backslash before any other letter, or at the end, stays
    // as it is.
    constexpr std::wstring_view letters = L"rnts\\", meanings = L"\r\n\t \\";
    std::wstring result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto escape =
            text[i] == L'\\' && i + 1 < text.size() ? letters.find(text[i + 1]) : letters.npos;
        result += escape == letters.npos ? text[i] : meanings[escape];
        if (escape != letters.npos)
            ++i;
    }
    return result;
}

// The tables of all loaded libraries, which the build puts under :/strings.
class StringTable {
public:
    std::optional<std::wstring> find(std::string_view key)
    {
        const std::lock_guard lock(m_mutex);
        auto found = m_texts.find(key);
        // A missing name may be in a module that was loaded since we last looked.
        if (found == m_texts.end() && (m_files.isEmpty() || key.starts_with("ID"))) {
            readNewFiles();
            found = m_texts.find(key);
        }
        return found == m_texts.end() ? std::nullopt : std::optional(found->second);
    }

    void refresh()
    {
        const std::lock_guard lock(m_mutex);
        readNewFiles();
    }

private:
    // Expects m_mutex to be held. Files are known by name and read once; one that can't be opened
    // isn't noted, so it is tried again next time.
    void readNewFiles()
    {
        for (const QFileInfo& entry : QDir(":/strings").entryInfoList()) {
            QFile file(entry.filePath());
            if (m_files.contains(entry.fileName()) || !file.open(QIODevice::ReadOnly))
                continue;
            m_files.insert(entry.fileName());
            while (!file.atEnd())
                readLine(file.readLine().trimmed().toStdString());
        }
    }

    void readLine(std::string_view line)
    {
        const auto separator = line.find(" =");
        if (line.starts_with('#') || separator == line.npos)
            return;
        // The line was trimmed, so one with an empty text ends at the equals sign: for "IDS_A ="
        // separator + 3 is 8 but the size is 7, and substr would throw without the limit.
        const auto text = line.substr(std::min(separator + 3, line.size()));
        // emplace keeps the first text when a key comes twice.
        m_texts.emplace(line.substr(0, separator), unescaped(UTF8ToWide(text)));
    }

    std::mutex m_mutex;
    QSet<QString> m_files;
    std::map<std::string, std::wstring, std::less<>> m_texts;
};

StringTable& table()
{
    static StringTable table;
    return table;
}

// How many characters a conversion such as "@" or "lld" takes at the start of `text`; 0 when none is there.
std::size_t conversionLength(std::wstring_view text)
{
    // At most two length letters may precede the conversion: "lld" gives 3. When there is no other
    // letter the search gives npos, which fails the same test.
    const auto letter = text.find_first_not_of(L"lqz");
    const bool valid = letter <= 2 && std::wstring_view(L"@sSdiu").find(text[letter]) != text.npos;
    return valid ? letter + 1 : 0;
}

} // namespace

void ReadNewStringTables()
{
    table().refresh();
}

std::wstring wLocalString(std::string_view key)
{
    auto text = table().find(key);
    return text ? std::move(*text) : UTF8ToWide(key);
}

std::string LocalString(std::string_view key)
{
    return ToUTF8(wLocalString(key));
}

bool HasLocalString(std::string_view key)
{
    return table().find(key).has_value();
}

std::wstring FillPlaceholders(std::wstring_view pattern, std::span<const FormatArgument> arguments)
{
    std::wstring result;
    std::size_t next = 0;
    for (auto percent = pattern.find(L'%'); percent != pattern.npos; percent = pattern.find(L'%')) {
        result += pattern.substr(0, percent);
        pattern.remove_prefix(percent + 1);

        // An index equal to the number of arguments means that there is none to insert.
        std::size_t index = arguments.size();
        std::size_t length = conversionLength(pattern);
        if (length > 0) {
            // Only these placeholders advance next; numbered ones leave it alone.
            index = next++;
        } else if (!pattern.empty() && pattern[0] >= L'1' && pattern[0] <= L'9') {
            // "%2$@" gives index 1 and length 3: the digit, the dollar sign and the conversion.
            index = pattern[0] - L'1';
            length = pattern.substr(1).starts_with(L'$') ? 2 + conversionLength(pattern.substr(2)) : 1;
        }

        if (index < arguments.size()) {
            result += arguments[index].text;
            pattern.remove_prefix(length);
        } else {
            // Without an argument the percent sign stays and what follows is ordinary text: "%d of
            // %d" with just 3 becomes "3 of %d". For "%%" the second sign is dropped.
            result += L'%';
            pattern.remove_prefix(pattern.starts_with(L'%') ? 1 : 0);
        }
    }
    return result += pattern;
}

} // namespace Common
