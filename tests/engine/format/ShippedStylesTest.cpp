#include "Document.h"

#include "bibstyle/StyleArchive.h"
#include "bibstyle/StyleFile.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/text/TextPieces.h"
#include "foundation/text/Utf8.h"
#include "support/engine/TestLibrary.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const wchar_t* const kStyles[] = {
    L"Annotated",          L"APA 6th",  L"Author-Date",     L"Chicago 17th Footnote",
    L"MHRA (Author-Date)", L"Numbered", L"Show All Fields", L"Turabian 9th Footnote",
    L"Vancouver"};

std::vector<QMRecord> commonTypes()
{
    const auto make = [](RefType type, const wchar_t* title, FieldTexts fields) {
        QMRecord record = MakeRecord(fields, type);
        record.SetField(Field::Author, type == RefType::Thesis ? L"Li, Bo" : L"Jane A. Smith\rLi, Bo");
        record.SetField(Field::Year, L"2001");
        record.SetField(Field::Title, title);
        return record;
    };
    const std::pair<Field, CStyledString> place{Field::PlacePublished, L"Oslo"},
        publisher{Field::Publisher, L"Fjord"};
    return {
        make(RefType::JournalArticle, L"Cell growth in mice",
             {{Field::SecondaryTitle, L"Nature"},
              {Field::Volume, L"12"},
              {Field::Number, L"3"},
              {Field::Pages, L"123-129"},
              {Field::Abstract, L"They grow."}}),
        make(RefType::Book, L"Mice", {place, publisher, {Field::Edition, L"2nd"}}),
        make(RefType::BookSection, L"Tails",
             {place,
              publisher,
              {Field::SecondaryTitle, L"Mice"},
              {Field::SecondaryAuthor, L"Ede, Eve"},
              {Field::Pages, L"10-19"}}),
        make(RefType::EditedBook, L"Mice", {place, publisher}),
        make(RefType::Thesis, L"Tails",
             {place, {Field::Publisher, L"Oslo University"}, {Field::TypeOfWork, L"PhD thesis"}}),
        make(RefType::ConferencePaper, L"Tails", {place, {Field::SecondaryTitle, L"Mouse Meeting"}}),
        make(RefType::Report, L"Mice", {place, publisher, {Field::Number, L"7"}}),
        make(RefType::WebPage, L"Tails",
             {{Field::SecondaryTitle, L"Mouse Site"},
              {Field::Url, L"https://m.example/t"},
              {Field::AccessDate, L"2 May 2020"}}),
        make(RefType::Generic, L"Tails", {place, publisher}),
    };
}

// Works that the guides treat apart: no date, no author, newspapers and magazines, long page ranges, numbered
// editions, access dates and DOIs, in the forms that imports leave in their fields.
std::vector<QMRecord> guideCases()
{
    const auto make = [](RefType type, const wchar_t* title, FieldTexts fields) {
        QMRecord record = MakeRecord(fields, type);
        record.SetField(Field::Title, title);
        if (!record.GetField(Field::Author).empty())
            record.SetField(Field::Author, {});
        else
            record.SetField(Field::Author, L"Li, Bo");
        return record;
    };
    const std::pair<Field, CStyledString> place{Field::PlacePublished, L"Oslo"},
        publisher{Field::Publisher, L"Fjord"}, year{Field::Year, L"2020"};
    std::vector<QMRecord> records = {
        make(RefType::Book, L"Mice", {place, publisher}),
        make(RefType::JournalArticle, L"Open data in lakes",
             {{Field::Author, L"nobody"},
              {Field::ShortTitle, L"Open Data in Lakes"},
              {Field::Year, L"2018"},
              {Field::SecondaryTitle, L"Lake Science"},
              {Field::Volume, L"3"},
              {Field::Pages, L"1496-1504"}}),
        make(RefType::Book, L"Open lakes",
             {{Field::Author, L"nobody"}, {Field::Year, L"2018"}, place, publisher}),
        make(RefType::MagazineArticle, L"Lakes run dry",
             {year,
              {Field::Date, L"May 14"},
              {Field::SecondaryTitle, L"Time"},
              {Field::Volume, L"95"},
              {Field::Number, L"18"},
              {Field::Pages, L"30-35"}}),
        make(RefType::Book, L"Mice", {year, place, publisher, {Field::Edition, L"2"}}),
        make(RefType::Book, L"Mice", {year, place, publisher, {Field::Edition, L"3"}}),
        make(RefType::BookSection, L"Tails",
             {year,
              place,
              publisher,
              {Field::SecondaryTitle, L"Mice"},
              {Field::SecondaryAuthor, L"Ede, Eve"},
              {Field::Edition, L"2"},
              {Field::Pages, L"10-19"}}),
        make(RefType::WebPage, L"Lakes",
             {year,
              {Field::SecondaryTitle, L"Lake Site"},
              {Field::Url, L"https://l.example/"},
              {Field::AccessDate, L"2024/03/15"}}),
    };
    // A title that ends in a question, and one with a full stop of its own, as PubMed gives every title; and
    // two that end in abbreviations.
    for (const wchar_t* title :
         {L"Do lakes freeze earlier?", L"Ice on lakes.", L"Lakes of the U.S.", L"Lakes, rivers, etc."}) {
        records.push_back(make(RefType::JournalArticle, title,
                               {year, {Field::SecondaryTitle, L"Lake Science"}, {Field::Pages, L"10-19"}}));
    }
    for (const wchar_t* title :
         {L"a walk across the ice: between rivers, through towns and without maps toward the sea",
          L"what the lakes are for"})
        records.push_back(make(RefType::Book, title, {year, place, publisher}));
    for (const wchar_t* date : {L"05/14", L"May 14", L"2020/05/14"}) {
        records.push_back(
            make(RefType::NewspaperArticle, L"Lakes run dry",
                 {year, {Field::Date, date}, {Field::SecondaryTitle, L"The Times"}, {Field::Pages, L"12"}}));
    }
    // The last two are numbered within an article, as the pages of supplements and of online journals.
    for (const wchar_t* pages : {L"101-108", L"321-328", L"498-532", L"1087-1089", L"11564-11615", L"100-104",
                                 L"700-709", L"300-310", L"71-72", L"S21-1-S21-8", L"41103-1-41103-9"}) {
        records.push_back(make(RefType::JournalArticle, L"Lakes",
                               {year, {Field::SecondaryTitle, L"Lake Science"}, {Field::Pages, pages}}));
    }
    // Pages that a database exported with their label.
    records.push_back(make(RefType::NewspaperArticle, L"Lakes run dry",
                           {year,
                            {Field::Date, L"May 14"},
                            {Field::SecondaryTitle, L"The Times"},
                            {Field::Pages, L"pp. 12-19"}}));
    records.push_back(make(RefType::BookSection, L"Tails",
                           {year,
                            place,
                            publisher,
                            {Field::SecondaryTitle, L"Mice"},
                            {Field::SecondaryAuthor, L"Ede, Eve"},
                            {Field::Pages, L"p. 12"}}));
    records.push_back(make(RefType::JournalArticle, L"Lakes",
                           {year, {Field::SecondaryTitle, L"Lake Science"}, {Field::Pages, L"pp. 101-108"}}));
    // Two DO lines of an import: the work has one DOI, the first.
    records.push_back(make(RefType::JournalArticle, L"Lakes",
                           {year,
                            {Field::SecondaryTitle, L"Lake Science"},
                            {Field::Pages, L"10-19"},
                            {Field::Doi, L"10.1029/2019GL083\r10.1029/2019GL084"}}));
    // A book with no publisher, and one with no place.
    records.push_back(make(RefType::Book, L"Mice", {year, place}));
    records.push_back(make(RefType::Book, L"Mice", {year, publisher}));
    // Names written in Chinese and Japanese characters, whose family and given names join with nothing
    // between; and one in Latin letters.
    for (const wchar_t* name : {L"李, 明", L"山田, 太郎", L"Li, Ming"}) {
        QMRecord record = make(RefType::JournalArticle, L"Lakes",
                               {year, {Field::SecondaryTitle, L"Lake Science"}, {Field::Pages, L"10-19"}});
        record.SetField(Field::Author, name);
        records.push_back(record);
    }
    // A newspaper's section, which NLM puts between the date and the page.
    records.push_back(make(RefType::NewspaperArticle, L"Lakes run dry",
                           {year,
                            {Field::Date, L"May 14"},
                            {Field::SecondaryTitle, L"The Times"},
                            {Field::Section, L"A"},
                            {Field::Pages, L"12"}}));
    return records;
}

// One work, cited in the text, as "Author (Year)" and in a note.
Document citing(const Orvane::BibStyleRec& style, const QMRecord& record)
{
    Document document{.style = style};
    document.add(record);
    document.cite({0});
    document.cite({0}).authorYear = true;
    document.citeInNote({0}, L"14-15");
    return document;
}

Document citing(const wchar_t* name, const QMRecord& record)
{
    Orvane::BibStyleRec style;
    EXPECT_TRUE(Orvane::StyleUtils::GetStyleWithName(name, style)) << name;
    return citing(style, record);
}

// The citations of a work, when they differ from those of the work before, and its entry.
std::string formatted(const Orvane::BibStyleRec& style, const std::vector<QMRecord>& records)
{
    std::string text, lastCitations;
    for (const QMRecord& record : records) {
        const Document document = citing(style, record);
        if (std::exchange(lastCitations, document.citations()) != document.citations())
            text += "   " + lastCitations + '\n';
        text += Common::ReplaceAll(document.bibliography(), "\r", " ¶ ") + '\n';
    }
    return text;
}

std::string formattedByShippedStyles(const std::vector<QMRecord>& records)
{
    std::string text;
    for (const wchar_t* name : kStyles) {
        Orvane::BibStyleRec style;
        EXPECT_TRUE(Orvane::StyleUtils::GetStyleWithName(name, style)) << name;
        text += "== " + Common::ToUTF8(name) + '\n' + formatted(style, records);
    }
    return text;
}

// The expected texts are too many for a table in the code. What differs is left in the working folder, to be
// compared with the file.
void expectTexts(const std::string& texts, const std::string& file)
{
    if (texts == CFileUtils::read(EXPECTED_TEXTS "/" + file))
        return;
    // Named by the whole path: "earlier/GuideCases.txt" and "GuideCases.txt" may differ at once.
    const std::string actual =
        std::filesystem::current_path() / (Common::ReplaceAll(file, "/", "-") + ".actual");
    ADD_FAILURE() << file << " differs from what is printed, which is in " << actual;
    EXPECT_TRUE(CFileUtils::write(actual, texts));
}

TEST(ShippedStyles, FormatTheCommonTypes)
{
    expectTexts(formattedByShippedStyles(commonTypes()), "ShippedStyles.txt");
}

TEST(ShippedStyles, FollowTheirGuides)
{
    expectTexts(formattedByShippedStyles(guideCases()), "GuideCases.txt");
}

// Files saved before the styles learnt these rules have none of their settings: they print as they did, and
// are saved again as they were.
TEST(EarlierStyleFiles, FormatAsBefore)
{
    std::string text;
    for (const char* name :
         {"APA 6th", "Author-Date", "Chicago 17th Footnote", "MHRA (Author-Date)", "Vancouver"}) {
        const auto bytes = CFileUtils::read(EXPECTED_TEXTS "/earlier/" + std::string(name) + ".qms");
        ASSERT_TRUE(bytes) << name;
        EXPECT_TRUE(Orvane::StoreStyle(Orvane::LoadStyle(*bytes)) == *bytes) << name;
        text += "== " + std::string(name) + '\n' + formatted(Orvane::LoadStyle(*bytes), guideCases());
    }
    expectTexts(text, "earlier/GuideCases.txt");
}

TEST(ShippedStyles, LeaveNoStrayPunctuationForMissingFields)
{
    const QRegularExpression stray(
        R"(^[ ,;:.)]|[ ,;:(]$|  | [,;:.)\]]|[,;:][”’]?[,;:.)]|[,;:][”’]? \(|\.\.|[a-z]{3}\.[;:]|[(\[][ ,;:.)\]]|\^|`)");
    // The colon after the place goes with the publisher: "Oslo: Fjord", but "(Oslo, 2001)".
    const QRegularExpression placeWithoutPublisher("Oslo:(?! Fjord| Oslo University)");
    const Field fields[] = {Field::Author, Field::Year,  Field::SecondaryTitle, Field::Volume,
                            Field::Number, Field::Pages, Field::PlacePublished, Field::Publisher};
    for (const wchar_t* style : kStyles) {
        Document document = citing(style, {});
        for (const QMRecord& complete : commonTypes()) {
            for (unsigned missing = 1; missing < 1u << std::size(fields); ++missing) {
                QMRecord& record = document.request.records[0] = complete;
                for (std::size_t i = 0; i < std::size(fields); ++i) {
                    if (missing >> i & 1)
                        record.SetField(fields[i], {});
                }
                const Engine::FormatResult result = document.format();
                for (const CStyledString& styled :
                     {result.referenceList.entries.at(0).text, result.citations[0].text,
                      result.citations[1].text, result.citations[2].text}) {
                    const QString text = QString::fromStdWString(styled.text());
                    ASSERT_TRUE(!text.contains(stray) && !text.contains(placeWithoutPublisher) &&
                                text.count('(') == text.count(')'))
                        << style << ": " << text.toStdString();
                }
            }
        }
    }
}

TEST(ShippedStyles, ShortenWhatIsCitedAgain)
{
    Document notes = citing(L"Chicago 17th Footnote", commonTypes()[0]);
    notes.request.citations.clear();
    notes.add(commonTypes()[1]);
    for (const int record : {1, 1, 0, 1})
        notes.citeInNote({record});
    EXPECT_EQ(
        notes.citations(),
        "Jane A. Smith and Bo Li, *Mice*, 2nd ed. (Oslo: Fjord, 2001). / Ibid. / "
        "Jane A. Smith and Bo Li, “Cell Growth in Mice,” *Nature* 12, no. 3 (2001). / Smith and Li, *Mice*.");

    Document numbered = citing(L"Vancouver", {});
    numbered.request = {.records = commonTypes()};
    numbered.cite({0, 1, 2});
    EXPECT_EQ(numbered.citations(), "(1-3)");
}

} // namespace
