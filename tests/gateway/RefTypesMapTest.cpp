/*
 * Checks the map of reference types that is edited apart from the service in use: loading it,
 * saving it to the service, exporting it to a file, importing it and going back to the defaults.
 * The service is shared by the whole process, so the fixture loads the map before each test and
 * resets the service after it. Tests compare the map with the service to see which of the two a
 * call has changed.
 */
#include "gateway/RefTypesMap.h"

#include "foundation/failure/StatusError.h"
#include "foundation/files/CSystemPath.h"
#include "gateway/Accessors.h"
#include "services/IRefTypeService.h"
#include "support/TemporaryFolder.h"
#include "support/engine/TestEngine.h"

#include <gmock/gmock.h>

namespace {

class RefTypes : public testing::Test {
protected:
    RefTypes()
    {
        BindTestEngine();
        LoadRefTypesMap(map, fieldIds);
    }
    // Removes the saved table and loads the service with nothing, or types renamed by one test
    // would still be there in the next.
    ~RefTypes() override
    {
        std::filesystem::remove_all(ApplicationSupportFolder().native());
        EXPECT_TRUE(GetRefTypeService()->Load({}) == Status::Ok);
    }

    // Asks the service and not the map, so it shows what has been saved.
    static std::string bookName() { return GetRefTypeService()->GetReferenceType(RefType::Book)->name; }

    RefTypesMap map;
    std::vector<Field> fieldIds;
};

} // namespace

TEST_F(RefTypes, AreEditedSavedAndReset)
{
    EXPECT_FALSE(IsRefTypesMapModified(RefType::Book, map, fieldIds));
    map[RefType::Book].fields[Field::Custom1] = L"Größe";
    EXPECT_TRUE(IsRefTypesMapModified(RefType::Book, map, fieldIds));
    // An empty name hides the type, which the service confirms once the map is saved.
    EXPECT_TRUE(LoadRefTypeInfoName(RefType::Map, L"", map[RefType::Map]));
    SaveRefTypesMap(map);
    EXPECT_TRUE(GetRefTypeService()->GetReferenceType(RefType::Map)->isHidden());
    EXPECT_TRUE(LoadRefTypeInfoName(RefType::Map, L"", map[RefType::Map]));
    // Hiding a type that is hidden already adds no second dot, so the name isn't "..Map".
    EXPECT_EQ(map[RefType::Map].name, L".Map") << "hidden once";

    RefTypesMap again;
    LoadRefTypesMap(again, fieldIds);
    EXPECT_TRUE(again == map);
    // Replaces the edits in the map alone; Book then counts as unmodified without another save.
    LoadRefTypesMapWithDefaults(map, fieldIds);
    EXPECT_FALSE(IsRefTypesMapModified(RefType::Book, map, fieldIds));
}

TEST_F(RefTypes, ExportAndImportCarryTheEditsAndTouchOnlyTheMap)
{
    const TemporaryFolder folder;
    map[RefType::Book].name = L"Exported";
    map[RefType::Book].fields[Field::Custom1] = L"Shelf";
    // With a path, the map goes to that file only, and the service keeps its names.
    SaveRefTypesMap(map, folder / "types.xml");
    EXPECT_EQ(bookName(), "Book"); // Exported before it was saved.
    map[RefType::Book].name = L"Later";
    SaveRefTypesMap(map);

    const RefTypesMap saved = map;
    // The import overwrites the map, so Book is "Exported" there while the service still says
    // "Later".
    LoadRefTypesMapFromFile(map, fieldIds, folder / "types.xml");
    EXPECT_EQ(map[RefType::Book].name, L"Exported");
    EXPECT_EQ(map[RefType::Book].fields[Field::Custom1], L"Shelf");
    EXPECT_EQ(bookName(), "Later");
    // The name is the one edit made after the export; with it put back, the whole map can be
    // compared with the saved one.
    map[RefType::Book].name = L"Later";
    EXPECT_TRUE(map == saved) << "every other type comes back as it was exported";
}

TEST_F(RefTypes, FailedSaveIsThrownAndChangesNothing)
{
    // Puts a folder that isn't empty where the table's file belongs, so the file can't be written
    // or moved there.
    std::filesystem::create_directories(
        (ApplicationSupportFolder() / "RefTypeTable.xml/in the way").native());
    map[RefType::Book].name = L"Lost";
    EXPECT_THROW(SaveRefTypesMap(map), StatusError);
    // The failed save must not have reached the service, which still has the old name.
    EXPECT_EQ(bookName(), "Book");
    EXPECT_THROW(SaveRefTypesMap(map, "/no/such/folder/types.xml"), StatusError);
}
