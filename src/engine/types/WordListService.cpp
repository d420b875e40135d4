#include "engine/types/WordListService.h"

#include "engine/core/Guard.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/text/TextPieces.h"

namespace Engine {

namespace {

using List = WordListService::List;

struct ListInfo {
    List list;
    const char* fileName;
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
    const auto stored = CFileUtils::read(fileOf(list));
    return stored ? copied(Common::NonEmptyLines(*stored)) : GetDefaultWords(list);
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
