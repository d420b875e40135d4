#pragma once

#include "foundation/record/QMRecord.h"
#include "services/IDatabase.h"
#include "support/TemporaryFolder.h"

#include <span>

using FieldTexts = std::initializer_list<std::pair<Field, CStyledString>>;

QMRecord MakeRecord(FieldTexts fields, RefType type = gDefaultRefType);

// A new library of the real engine, in a folder of its own. What fails here throws, and so fails the test.
//
//     TestLibrary library;
//     const RecordId id = library.add({{Field::Author, L"Li, Bo"}, {Field::Year, L"2001"}});
//     EXPECT_EQ(TextOf(id, Field::Year), "2001");
class TestLibrary {
public:
    explicit TestLibrary(const std::string& name = "Library");
    ~TestLibrary();

    const CBasePtr<OVServices::IDatabase>& database() const { return m_database; }
    OVServices::IDatabase* operator->() const { return m_database.get(); }
    OVServices::IDatabase& operator*() const { return *m_database; }
    const CPath& path() const { return m_path; }
    // The folder that the library lies in, with room for the test's other files.
    const TemporaryFolder& folder() const { return m_folder; }

    RecordId add(FieldTexts fields, RefType type = gDefaultRefType) { return add(MakeRecord(fields, type)); }
    RecordId add(const QMRecord& record);
    // Many, in one transaction.
    CBasePtr<OVServices::IRecordList> addAll(std::span<const QMRecord> records);
    // Replaces these fields and keeps the others.
    void change(const RecordId& id, FieldTexts fields);
    // Copies a file into the data folder and adds its link to the record.
    void attach(const RecordId& id, const CPath& file);

    CBasePtr<OVServices::IRecordList> all() const;
    CBasePtr<OVServices::IDatabase> trash() const;

    // So that the code under test can open it.
    void close();
    void reopen(bool readOnly = false);

private:
    TemporaryFolder m_folder;
    CPath m_path;
    CBasePtr<OVServices::IDatabase> m_database;
};

// For records of any open library. Texts are UTF-8, so that failures print them.
QMRecord RecordOf(const RecordId& id);
std::string TextOf(const RecordId& id, Field field);
std::vector<std::string> TextsOf(const OVServices::IRecordList& records, Field field);
std::vector<RecordId> IdsOf(const OVServices::IRecordList& records);
CBasePtr<OVServices::IRecordList> ListOf(const std::vector<RecordId>& ids);

// Runs SQL on a closed library file, as a damaged or foreign file would hold it. Throws when it fails.
void RunSql(const CPath& library, const char* sql);

// Takes a closed library file back to the first version of its tables, as that version wrote it (its times of
// changes in seconds), so that it must be converted before it opens.
void MakeFirstVersion(const CPath& library);

namespace OVServices {
void PrintTo(const RecordId& id, std::ostream* out);
void PrintTo(Status status, std::ostream* out);
} // namespace OVServices
