/*
 * Checks two users of field data against the test engine: popups that list fields and reference
 * types and give back the selected id, and the link built from a record's values. Both tests bind
 * the engine first.
 */
#include "desktop/shell/links/OpenURL.h"
#include "desktop/shell/popups/PopupLoaders.h"
#include "foundation/prefs/Preferences.h"
#include "foundation/record/QMRecord.h"
#include "gateway/FieldNames.h"
#include "support/engine/TestEngine.h"

namespace {

TEST(PopupLoaders, ListTheEnginesFieldsAndTypesWithTheirIds)
{
    BindTestEngine();
    QComboBox popup;
    for (const char* list : {"Change Text", "Change Move Field", "Copy Field", "Sort", "Term List Fields"}) {
        LoadSpecialFieldsIntoPopup(popup, list, Field::Keywords, "None");
        EXPECT_EQ(SelectedField(popup), Field::Keywords) << list;
        // The expected name is looked up for the same list, so the popup must show the field as
        // that list names it.
        EXPECT_EQ(popup.currentText().toStdWString(), GetFieldName(Field::Keywords, list)) << list;
    }
    // The first entry is the "None" passed to the loader, and it maps to Field::None.
    popup.setCurrentIndex(0);
    EXPECT_EQ(SelectedField(popup), Field::None);

    LoadVisibleReferenceTypesIntoPopup(popup, RefType::Book);
    EXPECT_EQ(SelectedRefType(popup), RefType::Book);
}

TEST(OpenURL, CarriesTheRecordsEscapedValues)
{
    BindTestEngine();
    QMRecord record;
    // Only the first author is sent, split at the comma: "Müller, Ann" gives aulast=M%C3%BCller,
    // with the ü escaped as its two UTF-8 bytes, and aufirst=Ann.
    record.SetField(Field::Author, L"Müller, Ann\rOther, B");
    // The & and # would otherwise end the value early, and =VOLUME must stay plain text of the
    // title.
    record.SetField(Field::Title, L"R&D #1 =VOLUME");
    // The en dash parts the range into spage=12 and epage=19.
    record.SetField(Field::Pages, L"12–19");
    // This number goes out as issn, leaving isbn empty.
    record.SetField(Field::Isbn, L"1234-5678");
    Common::Preferences::strOpenURLPath = QString("https://resolver.invalid/");
    EXPECT_EQ(QMURL::FormatOpenURL(record),
              L"https://resolver.invalid/?sid=Quillmark&aufirst=Ann&aulast=M%C3%BCller&issn=1234-5678&isbn="
              L"&atitle=R%26D%20%231%20%3DVOLUME&title=&volume=&issue=&date=&spage=12&epage=19");
}

} // namespace
