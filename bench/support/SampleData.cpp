/*
 * Makes up references from a seeded random generator and gives them out as records, as an engine
 * library or as RIS text. Everything draws through Sampler: the word list is built once, from seed
 * 0, and record n comes from a generator of its own seeded with n + 1, so a record is the same
 * whichever others were made before it. The order of draws is therefore part of the data: a draw
 * added, dropped or moved changes what is drawn after it. Both the library and the RIS file take
 * records 0 to count - 1 from SampleRecord.
 */
#include "support/SampleData.h"

#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/EngineBinding.h"
#include "services/IDatabaseService.h"

#include <cmath>
#include <random>

namespace {

constexpr int kWordCount = 30'000;
constexpr int kJournalCount = 800;

constexpr std::wstring_view kSyllables[] = {
    L"an",  L"ber", L"ca", L"cel", L"con", L"da",   L"der", L"di",  L"en", L"er",  L"fa",
    L"gen", L"gra", L"hy", L"in",  L"jo",  L"ka",   L"la",  L"lin", L"lo", L"ma",  L"mer",
    L"mi",  L"na",  L"no", L"or",  L"pa",  L"per",  L"pro", L"qui", L"ra", L"ren", L"ri",
    L"sa",  L"sis", L"so", L"ta",  L"ter", L"tion", L"ul",  L"ve",  L"zo",
};
constexpr std::wstring_view kRareSyllables[] = {L"mü", L"é", L"ño", L"β", L"ø"};

// Not the standard distributions, whose results differ from one library to another.
class Sampler {
public:
    explicit Sampler(int seed) : m_random(seed) {}

    // Both ends are included: between(1, 6) takes the remainder by 6, which is 0 to 5, and adds 1.
    // With high one less than low it would divide by zero.
    int between(int low, int high) { return low + static_cast<int>(m_random() % (high - low + 1)); }
    bool oneIn(int count) { return between(1, count) == 1; }
    std::wstring number(int low, int high) { return std::to_wstring(between(low, high)); }

    template <class Items>
    auto oneOf(const Items& items)
    {
        // The items must not be empty, or the range would be 0 to -1.
        return items[between(0, std::ssize(items) - 1)];
    }

    // Each rank is about as frequent as its inverse.
    int rank(int count) { return static_cast<int>(std::pow(count, between(0, 99'999) / 100'000.0)) - 1; }

    std::wstring joined(int count, std::wstring_view separator, const std::function<std::wstring()>& piece)
    {
        // Made before the count is looked at, so a count of 0 still gives one piece.
        std::wstring text = piece();
        while (--count > 0)
            text.append(separator).append(piece());
        return text;
    }

    std::wstring words(int count)
    {
        // rank raises 30,000 to a power from 0 to 0.99999 and subtracts 1. The power 0 gives word
        // 0, and 0.5 gives 173.2, hence word 172: about half of all words drawn are among the
        // first 173.
        return joined(count, L" ", [&] { return SampleWord(rank(kWordCount)); });
    }

private:
    std::mt19937 m_random;
};

std::wstring capitalised(std::wstring text)
{
    // Needs at least one character, which a sample word has, being a syllable or more.
    text.front() = Orvane::ToUpper(text.front());
    return text;
}

// Joins syllables itself and must not use Sampler::words, which asks SampleWord for the very list
// being built here. Nothing removes duplicates, so two ranks may hold the same word.
std::vector<std::wstring> makeWords()
{
    Sampler sample(0);
    std::vector<std::wstring> words;
    for (int rank = 0; rank < kWordCount; ++rank) {
        const bool isCommon = rank < 100;
        // isCommon is tested before oneIn, so the first hundred words spend no draw on a rare
        // syllable.
        words.push_back(sample.joined(isCommon ? sample.between(1, 2) : sample.between(2, 4), L"", [&] {
            return std::wstring(!isCommon && sample.oneIn(150) ? sample.oneOf(kRareSyllables)
                                                               : sample.oneOf(kSyllables));
        }));
    }
    return words;
}

// Ranks from 100 up keep the shortest words out of names. Given names come from 1,901 ranks and
// surnames from 29,900, so given names recur far more.
std::wstring personName(Sampler& sample)
{
    const std::wstring surname = capitalised(SampleWord(sample.between(100, kWordCount - 1)));
    return surname + L", " + capitalised(SampleWord(sample.between(100, 2000)));
}

CStyledString title(Sampler& sample)
{
    CStyledString text(sample.oneIn(6) ? L"The " + sample.words(1) : capitalised(sample.words(1)));
    // With the one or two words before and the two in italics after, a title has 7 to 18 words.
    text += L' ' + sample.words(sample.between(6, 14));
    if (sample.oneIn(10))
        text.AddStyledText(L' ' + sample.words(2), {Face::Italic});
    return text;
}

} // namespace

const std::wstring& SampleWord(int rank)
{
    // The first call builds all the words and later ones only look one up. A rank outside the list
    // makes at() throw.
    static const std::vector<std::wstring> words = makeWords();
    return words.at(rank);
}

QMRecord SampleRecord(int index)
{
    Sampler sample(index + 1);
    const RefType rarerTypes[] = {RefType::Book, RefType::BookSection, RefType::ConferencePaper,
                                  RefType::Thesis};
    // The journal's rank sets both its name and the DOI's prefix, so records of one journal agree:
    // rank 5 gives word 205 and 10.1005.
    const int journal = sample.rank(kJournalCount), firstPage = sample.between(1, 1500);
    // C++ evaluates a braced list from first to last, which fixes the order of these draws; among
    // a function call's arguments it would be left open.
    const std::pair<Field, CStyledString> fields[] = {
        {Field::Author, sample.joined(sample.between(1, 6), L"\r", [&] { return personName(sample); })},
        {Field::Year, sample.number(1960, 2024)},
        {Field::Title, title(sample)},
        {Field::SecondaryTitle, L"Journal of " + capitalised(SampleWord(200 + journal))},
        {Field::Volume, sample.number(1, 120)},
        {Field::Number, sample.number(1, 12)},
        {Field::Pages, std::to_wstring(firstPage) + L'-' + sample.number(firstPage + 1, firstPage + 30)},
        {Field::Doi, L"10." + std::to_wstring(1000 + journal) + L"/sample." + std::to_wstring(index)},
        {Field::Keywords, sample.joined(sample.between(3, 7), L"\r", [&] { return sample.words(2); })},
        {Field::Abstract,
         sample.joined(sample.between(7, 13), L" ", [&] { return capitalised(sample.words(18)) + L'.'; })},
        {Field::Url, L"https://journals.invalid/article/" + std::to_wstring(index)},
    };
    QMRecord record;
    record.SetReferenceType(sample.oneIn(5) ? sample.oneOf(rarerTypes) : RefType::JournalArticle);
    for (const auto& [field, text] : fields)
        record.SetField(field, text);
    return record;
}

CBasePtr<OVServices::IDatabase> CreateSampleLibrary(const CPath& path, int count)
{
    constexpr int kBatchSize = 10'000;
    if (!BindEngine(EngineBundlePath()))
        throw StatusError(Status::CannotInitialize);
    CBasePtr<OVServices::IDatabase> library;
    ThrowOnError(GetDatabaseService()->CreateDatabase(path.utf8(), library));
    for (int index = 0; index < count;) {
        std::string xml(RecordXml::kExportOpening);
        // This loop moves the outer one's index on. 25,000 records go in as 10,000, 10,000 and
        // 5,000, each batch a whole XML document; a count of 0 imports nothing and leaves the
        // library empty.
        for (const int end = std::min(count, index + kBatchSize); index < end; ++index)
            AppendRecordXml(xml, SampleRecord(index));
        CBasePtr<OVServices::IRecordList> imported;
        ThrowOnError(library->ImportRecords(xml.append(RecordXml::kExportClosing), nullptr, imported));
    }
    return library;
}

void WriteSampleRis(const CPath& path, int count)
{
    constexpr std::pair<const char*, Field> kTags[] = {
        {"AU", Field::Author},         {"PY", Field::Year},   {"TI", Field::Title},
        {"T2", Field::SecondaryTitle}, {"VL", Field::Volume}, {"IS", Field::Number},
        {"SP", Field::Pages},          {"DO", Field::Doi},    {"KW", Field::Keywords},
        {"AB", Field::Abstract},       {"N1", Field::Notes},  {"UR", Field::Url},
        {"AD", Field::AuthorAddress},
    };
    CFileReplacement file(path);
    for (int index = 0; index < count; ++index) {
        const QMRecord record = SampleRecord(index);
        std::string text = "TY  - JOUR\r\n";
        // Authors and keywords hold a value to a line, so each value gets a tag line of its own.
        for (const auto& [tag, field] : kTags) {
            for (const std::wstring_view line : Common::NonEmptyLines(record.GetField(field).text()))
                text.append(tag).append("  - ").append(Common::ToUTF8(line)).append("\r\n");
        }
        file.write(text + "ER  - \r\n\r\n");
    }
    // Whatever stopped the commit, it is thrown as WritePermission.
    ThrowOnError(file.commit() ? Status::Ok : Status::WritePermission);
}
