/*
 * Turns a script command's textual arguments into libraries, records and paths, and turns its
 * result into JSON text for the way back. Text that names records goes line by line through one
 * lookup, and what can't be resolved ends the command with a ScriptError. Answers share one shape,
 * a JSON list that holds the one value, whether they are kept in memory or streamed into the
 * script's answer file. The streaming functions hand pieces to WriteAnswerFile and build the
 * answer in memory when no file can be used.
 */
#include "desktop/scripting/ScriptCall.h"

#include "desktop/shell/documents/FileKind.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "foundation/failure/StatusError.h"
#include "foundation/files/CFileReplacement.h"
#include "foundation/record/RecordIdText.h"
#include "foundation/text/QtText.h"
#include "gateway/Accessors.h"
#include "services/IDatabaseService.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

// Each line that isn't blank, without the blanks before it, read in place: a million ids are 55 MB of text.
template <class Take>
void forEachLine(std::string_view text, const Take& take)
{
    // The line handed on keeps the blanks at its end. The newline it stops at is itself blank, so
    // the next search skips it, and empty lines with it.
    for (std::size_t at = 0;;) {
        at = text.find_first_not_of(" \t\n\v\f\r", at);
        if (at == text.npos)
            return;
        // Without a newline, find gives npos, which min cuts down to the end of the text for the
        // last line.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        take(text.substr(at, end - at));
        at = end;
    }
}

RecordId requireRecord(std::string_view text)
{
    // The text is parsed a second time only after the lookup has failed, to tell malformed text
    // from a well-formed id that no open library has.
    if (const auto id = FindRecord(text))
        return *id;
    if (!RecordIdFromText(text))
        throw ScriptError("\"%1\" is no record id. A record is named by the id that find, get or import "
                          "answers, such as <RecordID database=\"4f1c09ab2d3e5f60\" recNum=\"3\"/>.",
                          std::string(text));
    throw ScriptError("No open library has the record %1.", std::string(text));
}

void appendRecords(std::vector<RecordId>& ids, std::string_view text)
{
    // Newlines plus one is the most lines the text can have, so blank lines merely leave room
    // unused.
    ids.reserve(ids.size() + std::ranges::count(text, '\n') + 1);
    forEachLine(text, [&](std::string_view line) { ids.push_back(requireRecord(line)); });
}

} // namespace

std::vector<std::string> ScriptCall::directIds() const
{
    std::vector<std::string> ids;
    for (const std::string& text : m_request.direct)
        forEachLine(text, [&](std::string_view line) { ids.emplace_back(line); });
    return ids;
}

ScriptCall::RecordList ScriptCall::directRecords() const
{
    // Ids from all items are gathered in order, repeats included. The first one that can't be
    // found throws, before a list is created.
    std::vector<RecordId> ids;
    for (const std::string& text : m_request.direct)
        appendRecords(ids, text);
    return GetDatabaseService()->CreateRecordList(ids);
}

std::string ScriptCall::text(std::string_view key, std::string_view fallback) const
{
    // The fallback stands in for a missing key only; a key given with empty text yields that empty
    // text.
    return has(key) ? m_request.keys.find(key)->second : std::string(fallback);
}

std::string ScriptCall::word(std::string_view key) const
{
    // Lowered as a QString, so that letters beyond ASCII are lowered too.
    return ToQString(text(key)).toLower().toStdString();
}

// By its path, or else by a name that no other open library has.
ILibraryWindow& ScriptCall::library(std::string_view key) const
{
    const QString name = ToQString(text(key));
    const CPath asPath = path(text(key)).canonical();
    std::vector<ILibraryWindow*> named;
    QStringList paths;
    for (ILibraryWindow* library : QMDocumentController::shared().libraryDocuments()) {
        const CPath file(library->getUserDatabase()->GetPath());
        // A match by path returns at once, even when earlier libraries have matched by name. Both
        // the database file and what PackageOrFileOf makes of it count as the path.
        if (file.canonical() == asPath || PackageOrFileOf(file).canonical() == asPath)
            return *library;
        if (library->displayName() == name || file.get_item(CPath::item_name) == name) {
            named.push_back(library);
            paths << PackageOrFileOf(file).qstring();
        }
    }
    // Names are judged only after every library has been tried by path. Two open libraries that
    // both match "Notes" leave two entries here, so the call throws and lists both paths.
    if (named.size() == 1)
        return *named.front();
    if (named.empty())
        throw ScriptError("No library named \"%1\" is open.", name);
    throw ScriptError("Open libraries of the name \"%1\" are %2. Name one by its path.", name,
                      paths.join(QStringLiteral(", ")));
}

RecordId ScriptCall::record(std::string_view key) const
{
    return requireRecord(text(key));
}

ScriptCall::RecordList ScriptCall::records(std::string_view key) const
{
    std::vector<RecordId> ids;
    appendRecords(ids, text(key));
    return GetDatabaseService()->CreateRecordList(ids);
}

CPath ScriptCall::path(const std::string& text) const
{
    // Only "~" alone or before a slash means the home folder: "~bob/x" falls through and is taken
    // as relative to the working folder.
    if (text == "~" || text.starts_with("~/"))
        return CPath(QDir::homePath()) / text.substr(1);
    return text.starts_with('/') ? CPath(text) : CPath(m_request.workingFolder) / text;
}

OVServices::IDatabase& Writable(OVServices::IDatabase& database)
{
    if (!database.IsReadOnly())
        return database;
    // Named as its window is, as a shared library by its owner.
    const CPath path(database.GetPath());
    // The database may have no window, in which case the message uses the item name from its path.
    const ILibraryWindow* window = QMDocumentController::shared().documentForFileName(path);
    throw ScriptError("IDS_DB_IS_READ_ONLY", window ? window->displayName().toStdWString()
                                                    : path.copy_unicode_item(CPath::item_name));
}

std::optional<RecordId> FindRecord(std::string_view idText)
{
    // The parsed id only serves to find the database and the record number. The id returned is the
    // one the database itself gives for that number.
    const auto named = RecordIdFromText(idText);
    CBasePtr<OVServices::IDatabase> database;
    RecordId id;
    if (named && GetDatabaseService()->GetDatabase(*named, database) == Status::Ok &&
        database->GetRecordID(named->number, id) == Status::Ok)
        return id;
    return std::nullopt;
}

ScriptAnswer::ScriptAnswer(const QJsonValue& value)
{
    // The value is wrapped in a list because a QJsonDocument holds only a list or an object at its
    // top: 3 becomes [3].
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    m_json.assign(json.constData(), json.size());
}

ScriptAnswer ScriptAnswer::fromJson(std::string text)
{
    // The tag selects the constructor that stores the text as it is, apart from those that encode
    // a value.
    return {FromJson{}, std::move(text)};
}

ScriptAnswer ScriptAnswer::inAnswerFile()
{
    // The default constructor leaves "[null]" as the JSON text, so isInAnswerFile has to be asked
    // before json is used.
    ScriptAnswer answer;
    answer.m_inAnswerFile = true;
    return answer;
}

bool WriteAnswerFile(const std::string& path,
                     const std::function<void(const std::function<void(std::string_view)>&)>& write)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    // symlink_status doesn't follow links, so a symbolic link is refused here, as are a missing
    // file and one with content. A refusal returns before `write` is called; a false from commit
    // comes after it has run.
    if (path.empty() || error || !std::filesystem::is_regular_file(status) ||
        std::filesystem::file_size(path, error) != 0 || error)
        return false;
    // The script reads it at once and then removes it: nothing relies on its reaching the disk.
    CFileReplacement file(CPath(path), CFileReplacement::Flush::Later);
    write([&](std::string_view piece) { file.write(piece); });
    return file.commit();
}

namespace {

// As QJsonDocument writes it; what is not plain ASCII is left to it.
void appendJsonText(std::string& json, std::string_view text)
{
    // Bytes of multibyte UTF-8 characters fail this test whether char is signed or not.
    const bool plain = std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7f; });
    if (!plain) {
        const QByteArray list = QJsonDocument(QJsonArray{ToQString(text)}).toJson(QJsonDocument::Compact);
        // Drops the brackets of the one-item list, so that ["é"] leaves "é" with its quotes.
        json.append(list.constData() + 1, list.size() - 2);
        return;
    }
    json += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\')
            json += '\\';
        json += c;
    }
    json += '"';
}

} // namespace

namespace {

// Whenever `json` holds `pieceSize` bytes, `take` gets them.
void appendIds(std::string& json, std::span<const RecordId> ids, std::size_t pieceSize,
               const std::function<void(std::string_view)>& take)
{
    // What is left in `json` at the end, closing brackets included, is not passed to `take`: the
    // caller has to hand it on.
    json += "[[";
    for (const RecordId& id : ids) {
        // Compared by address, since `json` may just have been emptied and can't tell whether an
        // id came before.
        if (&id != ids.data())
            json += ',';
        appendJsonText(json, RecordIdToText(id));
        if (json.size() >= pieceSize) {
            take(json);
            json.clear();
        }
    }
    json += "]]";
}

} // namespace

namespace {

// Writes what is written to it as the text of a JSON string, escaped as QJsonDocument escapes it, and hands
// it on a piece at a time.
class JsonTextBuffer : public std::streambuf {
public:
    // Keeps a reference, so the function must outlive the buffer.
    explicit JsonTextBuffer(const std::function<void(std::string_view)>& take) : m_take(take) {}

    // Leaves the buffer empty for the next piece. It must also be called once after the last
    // write, as neither flushing the stream nor destroying the buffer hands on the rest.
    void finish() { m_take(std::exchange(m_json, {})); }

protected:
    // The buffer sets up no put area, so characters written singly arrive here. The result is
    // never eof, which the stream would take for a failure.
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            append(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        for (const char c : std::string_view(text, count))
            append(c);
        return count;
    }

private:
    void append(char c)
    {
        static constexpr std::string_view kEscapes[] = {{"\\b"}, {"\\t"}, {"\\n"}, {}, {"\\f"}, {"\\r"}};
        if (c == '"' || c == '\\') {
            m_json += '\\';
            m_json += c;
        } else if (const auto byte = static_cast<unsigned char>(c); byte >= 0x20) {
            m_json += c;
        } else if (byte >= 8 && byte <= 13 && !kEscapes[byte - 8].empty()) {
            m_json += kEscapes[byte - 8];
        } else {
            constexpr char kDigits[] = "0123456789abcdef";
            m_json += "\\u00";
            m_json += kDigits[byte >> 4];
            m_json += kDigits[byte & 0xf];
        }
        // Checked after a whole escape has been added, so none is split between pieces. A
        // multibyte character may be, so pieces must be joined as bytes.
        if (m_json.size() >= kPieceSize)
            finish();
    }

    static constexpr std::size_t kPieceSize = 1 << 20;
    const std::function<void(std::string_view)>& m_take;
    std::string m_json;
};

} // namespace

ScriptAnswer TextAnswer(const std::function<bool(std::ostream&)>& write, const std::string& answerFile)
{
    // `began` tells a file refused beforehand, where the text can still be made in memory, from
    // one that failed midway. `write` is thus never run twice.
    bool began = false, written = false;
    const bool inFile = WriteAnswerFile(answerFile, [&](const std::function<void(std::string_view)>& take) {
        began = true;
        take("[\"");
        JsonTextBuffer buffer(take);
        std::ostream out(&buffer);
        written = write(out);
        // The rest of the text must go out before the closing quote does.
        buffer.finish();
        take("\"]");
    });
    // Tested before the file's own result, so that a stopped `write` counts as cancelled whether
    // or not the file was committed.
    if (began && !written)
        throw StatusError(Status::Cancelled); // Why has been reported.
    if (began && !inFile)
        throw ScriptError("The answer could not be written into the file that qmscript gave for it.");
    if (began)
        return ScriptAnswer::inAnswerFile();
    std::ostringstream text;
    if (!write(text))
        throw StatusError(Status::Cancelled);
    return ToQString(text.view());
}

ScriptAnswer ListAnswer(std::size_t count, const std::function<QJsonValue(std::size_t)>& item,
                        const std::string& answerFile)
{
    constexpr std::size_t kPieceSize = 1 << 20;
    if (WriteAnswerFile(answerFile, [&](const std::function<void(std::string_view)>& take) {
            std::string piece = "[[";
            for (std::size_t index = 0; index < count; ++index) {
                const QByteArray json = QJsonDocument(QJsonArray{item(index)}).toJson(QJsonDocument::Compact);
                // The comma depends on the index, not on `piece`, which is empty after each
                // handover. With a count of zero the text is [[]].
                piece.append(index == 0 ? "" : ",").append(json.constData() + 1, json.size() - 2);
                if (piece.size() >= kPieceSize)
                    take(std::exchange(piece, {}));
            }
            take(piece + "]]");
        }))
        return ScriptAnswer::inAnswerFile();
    // Also reached when the file failed after items were written, so `item` may be called again
    // from index 0.
    QJsonArray list;
    for (std::size_t index = 0; index < count; ++index)
        list.append(item(index));
    return list;
}

ScriptAnswer IdsAnswer(std::span<const RecordId> ids, const std::string& answerFile)
{
    // The ids of one library differ in their numbers alone; the last is most often the longest. Each takes
    // its quotes, their escapes and a comma besides.
    const std::size_t longest =
        ids.empty() ? 0 : std::max(RecordIdToText(ids.front()).size(), RecordIdToText(ids.back()).size());
    // An id with four quotes inside takes four escapes, two outer quotes and a comma, seven of the
    // eight; the last 4 are the outer brackets. With a longest id of 50, 1130 ids come to 65544,
    // just over kLongAnswer. Being an estimate, it decides only the reserve and the use of the
    // file.
    const std::size_t size = (longest + 8) * ids.size() + 4;
    if (size > kLongAnswer && !answerFile.empty() &&
        WriteAnswerFile(answerFile, [&](const std::function<void(std::string_view)>& write) {
            std::string piece;
            appendIds(piece, ids, 1 << 20, write);
            write(piece);
        }))
        return ScriptAnswer::inAnswerFile();
    std::string json;
    json.reserve(size);
    // No string reaches npos in size, so the empty function given as `take` is never called;
    // calling it would throw.
    appendIds(json, ids, json.npos, {});
    return ScriptAnswer::fromJson(std::move(json));
}
