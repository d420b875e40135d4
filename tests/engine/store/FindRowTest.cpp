#include "engine/store/StoreTest.h"

#include "foundation/search/SortSpec.h"
#include "support/engine/TestEngine.h"

#include <optional>

namespace {

std::string sortXml(std::initializer_list<SortSpec::SortItem> keys)
{
    SortSpec spec;
    spec.setLocale(L"en_US");
    for (const auto& [field, ascending] : keys)
        spec.AppendField(field, ascending);
    return spec.GetXML();
}

CBasePtr<IRecordList> sortedLibrary(const TestLibrary& library, const std::string& xml)
{
    CBasePtr<IRecordList> result;
    ThrowOnError(GetDatabaseExtension()->SortLibrary(*library, xml, nullptr, result));
    return result;
}

std::optional<int> rowOf(const IRecordList& records, const std::string& xml, std::string_view typed)
{
    int row = -1;
    const Status status = GetRecordListExtension()->FindRow(records, xml, typed, row);
    EXPECT_TRUE(status == Status::Ok || status == Status::NotFound) << typed;
    return status == Status::Ok ? std::optional(row) : std::nullopt;
}

} // namespace

// The library's own order is searched by halving; a list that is no longer that order, as one shown before
// a record was added, by a pass. Both find the same rows.
TEST(FindRow, FindsTheFirstRowThatBeginsWithTheTextByHalvingAndByAPass)
{
    TestLibrary library;
    for (const auto& [title, year] : std::initializer_list<std::pair<const wchar_t*, const wchar_t*>>{
             {L"zoo", L"2000"},
             {L"Apple pie", L"2000"},
             {L"apple", L"2000"},
             {L"apple", L"1990"},
             {L"\u00C4pfel", L"2000"},
             {L"\u00E6ther", L"2000"},
             {L"Aerial", L"2000"},
             {L"Stra\u00DFe", L"2000"},
             {L"strassen", L"2000"},
             {L"\u00FEorn", L"2000"},
             {L"Thesis", L"2000"},
             {L"The \u00C9mile", L"2000"},
             {nullptr, L"2000"},
         }) {
        if (title)
            library.add({{Field::Title, title}, {Field::Year, year}});
        else
            library.add({{Field::Year, year}});
    }
    const std::string up = sortXml({{Field::Title, true}, {Field::Year, true}});
    const std::string down = sortXml({{Field::Title, false}, {Field::Year, true}});
    // Ascending: "", Aerial, æther, Äpfel, apple 1990, apple 2000, Apple pie, (The) Émile, Straße, strassen,
    // Thesis, zoo, þorn (after z). Descending the other way, the two apples still by year.
    const struct {
        const char* typed;
        std::optional<int> ascending, descending;
    } cases[] = {
        {"a", 1, 6},
        {"AE", 1, 10},  // Case doesn't count.
        {"æ", 1, 10},   // æ is typed as ae.
        {"aet", 2, 10}, // Which the collator sorts as ae.
        {"äp", 3, 6},   // Nor do accents count.
        {"apf", 3, 9},
        {"appl", 4, 6}, // The first of equal texts, by the next key.
        {"apple p", 6, 6},
        {"emi", 7, 5},  // Leading stop words are left out, as in sorting.
        {"the", 10, 2}, // The Émile sorts as Émile.
        {"strass", 8, 3},
        {"straße", 8, 3},
        {"th", 10, 0},  // þorn, typed as th, sorts after z.
        {"tho", 12, 0}, // Alone outside the run of those that collate as beginning with it.
        {"z", 11, 1},
        {"q", std::nullopt, std::nullopt},
        {"1", std::nullopt, std::nullopt}, // Digits collate as numbers, and the year is not the sorted field.
    };
    // The library keeps the order that it was sorted in last.
    const CBasePtr<IRecordList> descending = sortedLibrary(library, down);
    const CBasePtr<IRecordList> ascending = sortedLibrary(library, up);
    for (const auto& [typed, inAscending, inDescending] : cases) {
        EXPECT_EQ(rowOf(*ascending, up, typed), inAscending) << typed;
        EXPECT_EQ(rowOf(*descending, down, typed), inDescending) << typed;
    }

    // Sorts last in the ascending order, so that the rows before it stay where they were.
    library.add({{Field::Title, L"\u00FE\u00FE"}, {Field::Year, L"2000"}});
    const CBasePtr<IRecordList> since = sortedLibrary(library, up);
    for (const auto& [typed, inAscending, inDescending] : cases) {
        EXPECT_EQ(rowOf(*ascending, up, typed), inAscending) << "before the record was added: " << typed;
        EXPECT_EQ(rowOf(*since, up, typed), inAscending) << "since: " << typed;
    }
}

// A list in another order than the one given is searched row by row.
TEST(FindRow, SearchesAListInAnotherOrderRowByRow)
{
    TestLibrary library;
    library.add({{Field::Title, L"beta"}});
    library.add({{Field::Title, L"alpha"}});
    library.add({{Field::Title, L"Beth"}});
    const std::string byTitle = sortXml({{Field::Title, true}});
    EXPECT_EQ(rowOf(*library.all(), byTitle, "be"), 0);
    EXPECT_EQ(rowOf(*library.all(), byTitle, "al"), 1);
    EXPECT_EQ(rowOf(*library.all(), byTitle, "beth"), 2);
    EXPECT_EQ(rowOf(*library.all(), byTitle, "g"), std::nullopt);
}

// A year collates as a number, "9" before "10": what begins with the digits typed lies in a run for each
// length of number, searched in the library's kept order in either direction as a text's are.
TEST(FindRow, FindsTheFirstRowThatBeginsWithTypedDigitsWhereTheyCollateAsNumbers)
{
    TestLibrary library;
    for (const wchar_t* year : {L"2001", L"1990", L"1999", L"19", L"9", L"10", L"In press", L"1990a", L""})
        library.add({{Field::Year, year}, {Field::Title, L"t"}});
    const std::string up = sortXml({{Field::Year, true}, {Field::Title, true}});
    const std::string down = sortXml({{Field::Year, false}, {Field::Title, true}});
    // Ascending: "", 9, 10, 19, 1990, 1990a, 1999, 2001, In press; descending the other way.
    const struct {
        const char* typed;
        std::optional<int> ascending, descending;
    } cases[] = {
        {"1", 2, 2},
        {"19", 3, 2},
        {"199", 4, 2},
        {"1990", 4, 3},
        {"1990a", 5, 3},
        {"2", 7, 1},
        {"9", 1, 7},
        {"in", 8, 0},
        {"m", std::nullopt, std::nullopt},
        {"3", std::nullopt, std::nullopt},
    };
    // Each in turn the order that the library keeps.
    const CBasePtr<IRecordList> descending = sortedLibrary(library, down);
    for (const auto& [typed, inAscending, inDescending] : cases)
        EXPECT_EQ(rowOf(*descending, down, typed), inDescending) << typed;
    const CBasePtr<IRecordList> ascending = sortedLibrary(library, up);
    for (const auto& [typed, inAscending, inDescending] : cases) {
        EXPECT_EQ(rowOf(*ascending, up, typed), inAscending) << typed;
        EXPECT_EQ(rowOf(*descending, down, typed), inDescending) << "by a pass: " << typed;
    }
}

// Halving must find what a pass over every row finds, on keys that sort awkwardly: empty and missing
// fields, leading spaces and punctuation, letters that collate apart from their folded spelling, accents,
// Korean, numbers of different lengths, and ties. The same list is searched while the library keeps its
// order (halving) and again after another sort (a pass).
TEST(FindRow, HalvingFindsWhatAPassFindsOnAwkwardKeys)
{
    const std::initializer_list<const wchar_t*> titles = {
        L"",
        L" leading space",
        L"\"Quoted\"",
        L"(paren) first",
        L"...dots",
        L"-dash",
        L"\u00FEorn",
        L"Thorn",
        L"thorn",
        L"\u00E6ther",
        L"Aether",
        L"aether",
        L"\u00DF",
        L"ss",
        L"Stra\u00DFe",
        L"strasse",
        L"\u00E9t\u00E9",
        L"ete",
        L"\u00C9te",
        L"\uD55C\uAD6D",
        L"\uD55C",
        L"\uAC00\uB098",
        L"1",
        L"10",
        L"2",
        L"02",
        L"100",
        L"1a",
        L"tie",
        L"tie",
        L"Tie",
        L"The tie",
        L"A tie",
        L"z",
        L"\u00D8l",
        L"oel",
    };
    const std::initializer_list<const wchar_t*> years = {L"", L"2", L"10", L"1999", L"02", L"In press"};
    TestLibrary library;
    int i = 0;
    for (const wchar_t* title : titles) {
        const wchar_t* year = years.begin()[i++ % years.size()];
        library.add({{Field::Title, title}, {Field::Year, year}, {Field::Author, title}});
    }
    library.add({{Field::Year, L"7"}}); // No title at all.

    std::vector<std::string> typed = {"",   " ",  "\"", "(", ".", "-", "q",  "x",   "ae", "ss",
                                      "th", "oe", "o",  "e", "0", "1", "19", "100", "99"};
    for (const wchar_t* title : titles) {
        const std::string utf8 = Common::ToUTF8(title);
        for (std::size_t length = 1; length <= utf8.size(); ++length) {
            if ((static_cast<unsigned char>(utf8[length - 1]) & 0xC0) != 0x80 &&
                (length == utf8.size() || (static_cast<unsigned char>(utf8[length]) & 0xC0) != 0x80))
                typed.push_back(utf8.substr(0, length));
        }
    }
    const std::string other = sortXml({{Field::Author, true}});
    for (const Field field : {Field::Title, Field::Year, Field::Author}) {
        for (const bool ascending : {true, false}) {
            const std::string xml = sortXml({{field, ascending}, {Field::Title, !ascending}});
            const CBasePtr<IRecordList> list = sortedLibrary(library, xml);
            std::vector<std::optional<int>> halved;
            for (const std::string& text : typed)
                halved.push_back(rowOf(*list, xml, text));
            sortedLibrary(library, field == Field::Author ? sortXml({{Field::Year, true}}) : other);
            for (std::size_t t = 0; t < typed.size(); ++t)
                EXPECT_EQ(halved[t], rowOf(*list, xml, typed[t]))
                    << "\"" << typed[t] << "\" in field " << static_cast<int>(field)
                    << (ascending ? " up" : " down");
        }
    }
}

// Halving a field sorted by its number must find what a pass finds too: the record's number, written as it
// sorts; a rating or a read mark, whose text may read as no number (sorted as 0), begin with a zero or a
// sign, or stand beyond what a number holds; and the dates, which no record holds as a text.
TEST(FindRow, HalvingByANumberFindsWhatAPassFindsOnAwkwardTexts)
{
    const std::initializer_list<const wchar_t*> ratings = {
        L"",         L"0",   L"20",  L"40",  L"100",
        L"3.5",      L"03",  L"-20", L"abc", L" 20",
        L"20 stars", L"200", L"2",   L"60",  L"99999999999999999999999",
        L"1",        L"10",  L"+20", L"0x1", L"",
        L"40"};
    TestLibrary library;
    for (const wchar_t* rating : ratings)
        library.add({{Field::Rating, rating}, {Field::ReadStatus, rating}, {Field::Title, L"t"}});
    const std::vector<std::string> typed = {"0",
                                            "1",
                                            "2",
                                            "20",
                                            "200",
                                            "3",
                                            "3.",
                                            "4",
                                            "a",
                                            "-",
                                            "-2",
                                            "9",
                                            " ",
                                            "10",
                                            "100",
                                            "0x",
                                            "+",
                                            "11",
                                            "999999999999999999999",
                                            "5",
                                            "6",
                                            "2 "};
    const std::string other = sortXml({{Field::Title, true}, {Field::Year, true}});
    for (const Field field :
         {Field::Rating, Field::ReadStatus, Field::RecordNumber, Field::AddedToLibrary, Field::LastUpdated}) {
        for (const bool ascending : {true, false}) {
            const std::string xml = sortXml({{field, ascending}, {Field::RecordNumber, !ascending}});
            const CBasePtr<IRecordList> list = sortedLibrary(library, xml);
            std::vector<std::optional<int>> halved;
            for (const std::string& text : typed)
                halved.push_back(rowOf(*list, xml, text));
            sortedLibrary(library, other);
            for (std::size_t t = 0; t < typed.size(); ++t)
                EXPECT_EQ(halved[t], rowOf(*list, xml, typed[t]))
                    << "\"" << typed[t] << "\" in field " << static_cast<int>(field)
                    << (ascending ? " up" : " down");
        }
    }
}
