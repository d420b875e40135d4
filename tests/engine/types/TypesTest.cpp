/*
 * Checks the reference type table, the word lists and the sort locales through the services of a
 * test engine. Some tests leave files in the application support folder, so the fixture deletes
 * that folder and loads the table again after each test. The next test can therefore count on the
 * default types, labels and words.
 */
#include "foundation/files/CSystemPath.h"
#include "gateway/Accessors.h"
#include "services/IRefTypeService.h"
#include "services/ITransformService.h"
#include "services/IWordListService.h"
#include "services/LocalNumbering.h"
#include "support/engine/TestEngine.h"
#include "support/engine/TestLibrary.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

using namespace Quillmark;
using testing::AllOf, testing::Contains, testing::ElementsAre, testing::FieldsAre, testing::IsEmpty;
using testing::IsSupersetOf, testing::Not, testing::SizeIs;

namespace {

class Types : public testing::Test {
protected:
    Types()
    {
        BindTestEngine();
        table = GetRefTypeService();
    }
    // The folder has to go first: a load before that could bring back a table which the test had
    // stored.
    ~Types() override
    {
        std::filesystem::remove_all(ApplicationSupportFolder().native());
        EXPECT_EQ(table->Load({}), Status::Ok);
    }

    // Keeps the order of the list and drops the labels. An unknown name fails the test but does
    // not end it.
    std::vector<Field> list(std::string_view name) const
    {
        std::vector<FieldLabel> labels;
        EXPECT_EQ(table->GetFieldList(name, labels), Status::Ok) << name;
        std::vector<Field> fields;
        for (const FieldLabel& entry : labels)
            fields.push_back(entry.field);
        return fields;
    }

    CBasePtr<IRefTypeService> table;
};

} // namespace

TEST_F(Types, AreThereForEveryNumberThatStylesUse)
{
    int count = 0;
    // Counts up to the first number without a type, so gaps are not allowed. If 0, 1 and 2 were
    // valid and 3 was not, the table would have to hold exactly three types.
    for (; MapRefType::IsQMRefType(count); ++count)
        EXPECT_TRUE(table->GetReferenceType(MapRefType::QMtoGlobal(count))) << count;
    EXPECT_THAT(table->GetReferenceTypes(), SizeIs(count));
}

TEST_F(Types, HaveLabelsThatTemplatesCanTellApart)
{
    for (const ReferenceType& type : table->GetReferenceTypes()) {
        // Starts empty for each type: two types may share a label, but one type may not use it
        // twice.
        std::set<std::string> labels;
        for (const auto& [field, label] : type.fields) {
            EXPECT_TRUE(labels.insert(label).second) << type.name << ": " << label;
            EXPECT_NE(MapField::GlobaltoQM(field), 0) << label;
        }
    }
}

TEST_F(Types, ListFieldsWhereCallersExpectThem)
{
    const std::vector<Field> generic = list("Generic");
    // at() throws when the list is too short, so position 43 also demands at least 44 fields.
    for (const int position : {0, 3, 12, 17, 43})
        EXPECT_TRUE(IsAuthorField(generic.at(position))) << position;
    EXPECT_THAT(
        list("Find Duplicates Fields"),
        AllOf(SizeIs(15), IsSupersetOf({Field::Author, Field::Year, Field::Title, Field::ReferenceType})));
    EXPECT_THAT(list("Display Fields"),
                IsSupersetOf({Field::EmptySlot, Field::Rating, Field::FileAttachments}));
    EXPECT_EQ(list("Find").front(), Field::AnyField);
    for (const char* name : {"Change Text", "Change Move Field", "Copy Field", "Term List Fields", "Prefix",
                             "Suffix", "Citation", "Rename PDFs"})
        EXPECT_THAT(list(name), AllOf(Contains(Field::Title), Not(Contains(Field::Figure)))) << name;
    EXPECT_THAT(list("Book"), Contains(Field::Publisher));
    // Asks the table directly, because list() would count NotFound as a failure.
    std::vector<FieldLabel> none;
    EXPECT_EQ(table->GetFieldList("Scroll", none), Status::NotFound);
}

TEST_F(Types, KeepTheUsersChanges)
{
    EXPECT_EQ(table->SetTypeName(RefType::Book, "Buch & Größe"), Status::Ok);
    EXPECT_EQ(table->SetFieldLabel(RefType::Book, Field::Section, "<Teil>"), Status::Ok);
    // An empty label takes the field out of the type, which Generic does not allow.
    EXPECT_EQ(table->SetFieldLabel(RefType::Book, Field::Volume, ""), Status::Ok);
    EXPECT_NE(table->SetFieldLabel(RefType::Generic, Field::Volume, ""), Status::Ok);
    // A copy, so the later rename cannot change what the loaded table is compared with.
    const ReferenceType edited = *table->GetReferenceType(RefType::Book);
    EXPECT_EQ(table->Store({}), Status::Ok);
    // Comes after the store and must be gone after the load; otherwise a Load that did nothing
    // would pass.
    EXPECT_EQ(table->SetTypeName(RefType::Book, "Never stored"), Status::Ok);
    EXPECT_EQ(table->Load({}), Status::Ok);

    EXPECT_EQ(*table->GetReferenceType(RefType::Book), edited);
    const std::vector<Field> fields = list("Buch & Größe");
    EXPECT_EQ(*(std::ranges::find(fields, Field::Pages) + 1), Field::Section);
    EXPECT_THAT(fields, Not(Contains(Field::Volume)));
    EXPECT_EQ(table->GetBuiltInType(RefType::Book)->name, "Book");
}

TEST_F(Types, SurviveFilesThatAreNoTable)
{
    const TemporaryFolder folder;
    EXPECT_EQ(table->Load(folder.write("other.xml", "<records/>").utf8()), Status::ConversionError);
    // The temporary stream closes at the end of the statement, so the broken text is on disk
    // before the load.
    std::ofstream((ApplicationSupportFolder() / "RefTypeTable.xml").native()) << "<RefTypes><RefType";
    EXPECT_EQ(table->Load({}), Status::Ok);
    EXPECT_EQ(table->GetReferenceType(RefType::JournalArticle)->label(Field::SecondaryTitle), "Journal");
}

TEST_F(Types, WordListsStayAsSetEvenWhenEmpty)
{
    using List = IWordListService::List;
    const auto service = GetWordListService();
    EXPECT_THAT(service->GetWords(List::TitleStopWords), ElementsAre("a", "an", "the"));
    // An empty list is a setting of its own and must not bring back the default words.
    EXPECT_EQ(service->SetWords(List::TitleStopWords, {}), Status::Ok);
    EXPECT_EQ(service->SetWords(List::AuthorStopWords, std::vector<std::string>{"van der", "à"}), Status::Ok);
    EXPECT_THAT(service->GetWords(List::TitleStopWords), IsEmpty());
    EXPECT_THAT(service->GetWords(List::AuthorStopWords), ElementsAre("van der", "à"));
    // Written over in place, as by hand.
    std::ofstream((ApplicationSupportFolder() / "Author Stop Words.txt").native(), std::ios::trunc)
        << "von\n";
    // The service has to notice the changed file and not repeat the words it was given before.
    EXPECT_THAT(service->GetWords(List::AuthorStopWords), ElementsAre("von"));
    // Without the file the default list, here just "the", applies again.
    std::filesystem::remove((ApplicationSupportFolder() / "Author Stop Words.txt").native());
    EXPECT_THAT(service->GetWords(List::AuthorStopWords), ElementsAre("the"));
}

TEST_F(Types, SortLocalesHaveNames)
{
    EXPECT_THAT(GetTransformService()->GetSortLocales(), Contains(FieldsAre("sv", "Swedish")));
}
