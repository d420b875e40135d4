#include "desktop/scripting/ScriptCall.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/library/WindowMessages.h"
#include "foundation/failure/FailureReporter.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileUtils.h"
#include "foundation/files/CTemporaryFolder.h"
#include "foundation/record/QMRecord.h"
#include "foundation/record/RecordIdText.h"
#include "foundation/record/RecordXml.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "gateway/FieldNames.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseService.h"
#include "services/IImportService.h"
#include "services/IParsedRecord.h"
#include "services/IRecordParser.h"
#include "widgets/progress/ProgressCallback.h"

#include <QJsonArray>

#include <malloc.h>

namespace {

using OVServices::IDatabase;

QMRecord load(const RecordId& id)
{
    QMRecord record;
    LoadXML(id, record);
    return record;
}

QMRecord parse(const std::string& xml)
{
    QMRecord record;
    if (!LoadXML(xml, record))
        throw ScriptError("The text is not the XML of a record.");
    return record;
}

CBasePtr<IDatabase> databaseOf(const RecordId& id)
{
    CBasePtr<IDatabase> database;
    ThrowOnError(GetDatabaseService()->GetDatabase(id, database));
    return database;
}

RecordId store(const RecordId& id, const QMRecord& record)
{
    return StoreXML(Writable(*databaseOf(id)), id, record, false);
}

struct NamedField {
    Field field;
    QString name; // The one that the record's type gives it, or else the generic one.
    bool inType;
};

std::vector<NamedField> fieldsOf(const QMRecord& record)
{
    std::vector<NamedField> fields;
    for (const Quillmark::FieldLabel& generic :
         GetRefTypeService()->GetReferenceType(RefType::Generic)->fields) {
        const std::wstring own = GetFieldName(generic.field, record.GetReferenceType());
        fields.push_back(
            {generic.field, own.empty() ? ToQString(generic.label) : ToQString(own), !own.empty()});
    }
    return fields;
}

Field fieldNamed(const QMRecord& record, const std::string& name)
{
    for (const NamedField& field : fieldsOf(record)) {
        if (field.name.compare(ToQString(name), Qt::CaseInsensitive) == 0)
            return field.field;
    }
    throw ScriptError("The record has no field \"%1\".", name);
}

// One id gives one answer, and any other number a list, in which a record that is not there has `missing`.
ScriptAnswer QMRecordFromIDCommand(const ScriptCall& call, QJsonValue (*idToRecord)(const RecordId&),
                                   const QJsonValue& missing)
{
    const std::vector<std::string> texts = call.directIds();
    if (texts.size() == 1)
        return idToRecord(call.directRecords()->GetRecordID(0));
    return ListAnswer(
        texts.size(),
        [&](std::size_t index) {
            const auto id = FindRecord(texts[index]);
            return id ? idToRecord(*id) : missing;
        },
        call.answerFile());
}

// The engine's own text, as an export writes it, with the name of the record's type.
ScriptAnswer QMRecordXMLFromIDCommand(const ScriptCall& call)
{
    const auto recordXml = [](const RecordId& id) {
        CBasePtr<Quillmark::IParsedRecord> parsed;
        ThrowOnError(GetRecordParser()->GetRecord(id, parsed));
        std::string xml;
        ThrowOnError(parsed->GetRecordXml(xml));
        return QJsonValue(QString::fromStdString(xml));
    };
    return QMRecordFromIDCommand(call, recordXml, "");
}

ScriptAnswer QMFieldListCommand(const ScriptCall& call)
{
    const auto fieldNames = [](const RecordId& id) {
        const QMRecord record = load(id);
        QJsonArray names;
        for (const NamedField& field : fieldsOf(record)) {
            if (field.inType || !record.GetField(field.field).empty())
                names.append(field.name);
        }
        return QJsonValue(names);
    };
    return QMRecordFromIDCommand(call, fieldNames, QJsonArray());
}

ScriptAnswer QMFieldReadCommand(const ScriptCall& call)
{
    const QMRecord record = load(call.record("recordId"));
    const auto* type = GetRefTypeService()->GetReferenceType(record.GetReferenceType());
    if (type && ToQString(call.direct()).compare("Reference Type", Qt::CaseInsensitive) == 0)
        return ToQString(type->name);
    // Its lines as write-field takes them.
    return ToQString(record.GetField(fieldNamed(record, call.direct())).text()).replace('\r', '\n');
}

ScriptAnswer QMFieldWriteCommand(const ScriptCall& call)
{
    const RecordId id = call.record("recordId");
    QMRecord record = load(id);
    if (ToQString(call.direct()).compare("Reference Type", Qt::CaseInsensitive) == 0)
        throw ScriptError("The reference type can't be written as a field. To change it, write the record "
                          "with write-record.");
    const QString contents = ToQString(call.text("contents"));
    record.SetField(fieldNamed(record, call.direct()),
                    QString(contents).replace("\r\n", "\r").replace('\n', '\r').toStdWString());
    store(id, record);
    return contents;
}

ScriptAnswer QMWriteRecordWithID(const ScriptCall& call)
{
    store(call.record("RecID"), parse(call.direct()));
    return {};
}

ScriptAnswer QMCreateRecordWithDocument(const ScriptCall& call)
{
    ILibraryWindow& library = call.library("in");
    if (call.has("with")) {
        const RecordId id = StoreXML(Writable(*library.getDatabase()), {}, parse(call.text("with")), false);
        const auto created = GetDatabaseService()->CreateRecordList({&id, 1});
        // As a reference that the user makes, it joins the end of a list that lacks it, as a group's, to be
        // selected there.
        if (!library.IsTableViewReadOnly() &&
            created->Difference(*library.currentRecordList())->GetCount() > 0)
            library.messages().Send(AppendRecords{.records = created});
        library.selectRecords(*created);
    }
    return {};
}

ScriptAnswer handleWriteScriptCommand(const ScriptCall& call)
{
    IDatabase& database = Writable(*call.library("document").getDatabase());
    const RecordId given = call.has("recordId") ? call.record("recordId") : RecordId();
    if (given && given.database != database.GetKey())
        throw ScriptError("The record is in another library.");
    const RecordId id = StoreXML(database, given, parse(call.text("content")), false);
    return IdsAnswer({&id, 1});
}

// Text that came from standard input lies in a file of the script's.
ScriptAnswer importText(const ScriptCall& call, const std::string& text)
{
    ILibraryWindow& library = call.library("document");
    Writable(*library.getDatabase());
    const std::string& scriptsFile = call.importFile();
    // Nothing imports nothing, where it would be read as a file in no format and be told so.
    if (scriptsFile.empty() ? text.empty() : CFileUtils::size(CPath(scriptsFile)).value_or(0) == 0) {
        FailureReporter::shared().reportFailure(0, wLocalString("The text to import is empty."));
        return IdsAnswer({});
    }
    // It would be read as the text of a record, in no format, and be told so.
    if (scriptsFile.empty() && !text.empty() && text.find('\n') == std::string::npos &&
        call.path(text).exists())
        throw ScriptError("“%1” is taken for the text to import, not for a file. To import the file, give "
                          "it on standard input, as in: qmscript import - --document \"%2\" < \"%1\"",
                          text, library.displayName());
    const CTemporaryFolder folder;
    CPath file = scriptsFile;
    if (file.empty()) {
        file = folder / L"Script.txt";
        ThrowOnError(CFileUtils::write(file, text) ? Status::Ok : Status::WritePermission);
    }

    Quillmark::IImportExtension::Result result;
    // The imported records are shown in place of the list, which needn't sort the whole library for them
    // first.
    library.displayCreatedRecords([&] {
        const Status status = GetImportExtension()->ImportFile(
            {.path = file.utf8()}, *library.getDatabase(), Quillmark::DuplicateHandling::ImportAll,
            Quillmark::CreateProgressCallback().get(), result);
        if (!result.message.empty())
            throw ScriptError("%1", result.message);
        if (status == Status::NotFound)
            throw ScriptError("The text is in no format that Quillmark can import.");
        ThrowOnError(status);
        // What the import's threads freed goes back to the system before the answer, which may list a million
        // ids, is written: the memory that they left free in their own pools would not be used for it.
        malloc_trim(0);
        return result.imported;
    });
    return IdsAnswer(result.imported->GetRecordIDs(), call.answerFile());
}

ScriptAnswer QMDeleteRecordWithID(const ScriptCall& call)
{
    const auto records = call.directRecords();
    std::map<OVServices::DatabaseKey, std::vector<RecordId>> byDatabase;
    for (const RecordId& id : records->GetRecordIDs())
        byDatabase[id.database].push_back(id);
    // All or none: a library that refuses comes to light before another has lost any.
    for (const auto& [key, ids] : byDatabase)
        Writable(*databaseOf(ids.front()));
    // As the Trash deletes them: their edits go with them, rather than be offered for saving once they have
    // gone; but none go while a window that can't close would keep its record from being deleted.
    const auto editorsOf = [](const OVServices::DatabaseKey& key) -> IReferenceEditors* {
        ILibraryWindow* library = QMDocumentController::shared().documentForDatabase(key);
        return library ? library->providers().find<IReferenceEditors>() : nullptr;
    };
    const auto staysOpen = [](const RecordId& id) {
        return ScriptError("The window of the record %1 stays open, so no record was deleted.",
                           RecordIdToText(id));
    };
    for (const auto& [key, ids] : byDatabase) {
        if (IReferenceEditors* editors = editorsOf(key)) {
            if (const RecordId busy = editors->busyWindowOf(*GetDatabaseService()->CreateRecordList(ids)))
                throw staysOpen(busy);
        }
    }
    for (const auto& [key, ids] : byDatabase) {
        IReferenceEditors* editors = editorsOf(key);
        if (!editors)
            continue;
        editors->discardEditsOf(*GetDatabaseService()->CreateRecordList(ids));
        for (const RecordId& id : ids) {
            if (editors->getOpenRefWinCon(id))
                throw staysOpen(id);
        }
    }
    for (const auto& [key, ids] : byDatabase)
        ThrowOnError(
            databaseOf(ids.front())->DeleteRecords(*GetDatabaseService()->CreateRecordList(ids), nullptr));
    return {};
}

} // namespace

ScriptCommands RecordScriptCommands()
{
    return {
        {"record-xml", QMRecordXMLFromIDCommand},
        {"fields", QMFieldListCommand},
        {"read-field", QMFieldReadCommand},
        {"write-field", QMFieldWriteCommand},
        {"write-record", QMWriteRecordWithID},
        {"create", QMCreateRecordWithDocument},
        {"delete", QMDeleteRecordWithID},
        {"import", [](const ScriptCall& call) { return importText(call, call.direct()); }},
        {"library-import", [](const ScriptCall& call) { return importText(call, call.text("recordsFrom")); }},
        {"library-write", handleWriteScriptCommand},
    };
}
