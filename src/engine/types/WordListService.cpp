/*
 * Serves word lists that the user can edit as text files, one word a line, with built-in words
 * where there is no file. What was read is remembered with the file's identity, size and time, so
 * a change made by SetWords or by another program is noticed at the next GetWords.
 */
#include "engine/types/WordListService.h"

#include "engine/core/Guard.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/text/TextPieces.h"

#include <sys/stat.h>

namespace Engine {

namespace {

using List = WordListService::List;

struct ListInfo {
    List list;
    const char* fileName;
    // Split at spaces, so no default word can contain one.
    std::string_view defaultWords;
};

constexpr ListInfo kLists[] = {
    {List::ChangeCase, "Change Case Words.txt",
     "AIDS ATP cDNA COVID-19 CRISPR DNA EU fMRI HIV II III IV MRI mRNA NATO NMR PCR pH RNA SARS-CoV-2 UK "
     "USA"},
    // Not "a" or "an", which are surnames too, nor particles, which most styles sort by.
    {List::AuthorStopWords, "Author Stop Words.txt", "the"},
    {List::TitleStopWords, "Title Stop Words.txt", "a an the"},
};

// The result of the search is used unchecked, so every List value needs its row in the table.
const ListInfo& infoOf(List list)
{
    return *std::ranges::find(kLists, list, &ListInfo::list);
}

CPath fileOf(List list)
{
    return ApplicationSupportFolder() / infoOf(list).fileName;
}

std::vector<std::string> copied(const std::vector<std::string_view>& words)
{
    return {words.begin(), words.end()};
}

} // namespace

std::vector<std::string> WordListService::GetWords(List list) const
{
    const CPath file = fileOf(list);
    // Taken before reading: if the file changes in between, the newer words are kept under the
    // older key, and the next call reads again. The other way round, old words could pass for
    // current.
    struct stat info{};
    const bool exists = ::stat(file.utf8().c_str(), &info) == 0;
    const FileKey key = exists ? FileKey{true,         info.st_dev,         info.st_ino,
                                         info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec}
                               : FileKey{};
    {
        const std::scoped_lock lock(m_mutex);
        if (const auto read = m_read.find(list); read != m_read.end() && read->second.key == key)
            return read->second.words;
    }
    const auto stored = exists ? CFileUtils::read(file) : std::nullopt;
    // A file without words gives an empty list, not the defaults. So SetWords with no words, which
    // writes a single line break, really empties the list.
    std::vector<std::string> words = stored ? copied(Common::NonEmptyLines(*stored)) : GetDefaultWords(list);
    // The lock isn't held while reading, so two threads may both read the file; the later one's
    // result stays.
    const std::scoped_lock lock(m_mutex);
    m_read[list] = {key, words};
    return words;
}

std::vector<std::string> WordListService::GetDefaultWords(List list) const
{
    return copied(Common::Split(infoOf(list).defaultWords, ' '));
}

Status WordListService::SetWords(List list, std::span<const std::string> words)
{
    return Guard([&] {
        Require(CFileUtils::write(fileOf(list), Common::Join(words, "\n") + '\n'), Status::WritePermission);
    });
}

} // namespace Engine
