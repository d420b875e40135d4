#include "desktop/shell/clipboard/ClipSource.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUuid>
#include <QtEndian>

namespace Controller::ClipSource {
namespace {

using OVServices::DatabaseKey;

// A library's key, then texts that each follow their length. Numbers take eight bytes.
struct Payload {
    DatabaseKey library;
    std::vector<std::string> texts;
};

void write(QMimeData& data, const char* type, const Payload& payload)
{
    QByteArray bytes;
    const auto appendNumber = [&](quint64 number) {
        bytes.append(reinterpret_cast<const char*>(&number), sizeof number);
    };
    appendNumber(static_cast<quint64>(payload.library));
    for (const std::string& text : payload.texts) {
        appendNumber(text.size());
        bytes.append(QByteArray::fromStdString(text));
    }
    data.setData(type, bytes);
}

std::optional<quint64> takeNumber(std::string_view& bytes)
{
    if (bytes.size() < sizeof(quint64))
        return std::nullopt;
    const auto number = qFromUnaligned<quint64>(bytes.data());
    bytes.remove_prefix(sizeof number);
    return number;
}

std::optional<Payload> read(const QMimeData& data, const char* type, std::size_t textCount)
{
    const std::string bytes = data.data(type).toStdString();
    std::string_view rest = bytes;
    Payload payload{DatabaseKey{takeNumber(rest).value_or(0)}, {}};
    if (payload.library == DatabaseKey::None)
        return std::nullopt;
    while (payload.texts.size() < textCount) {
        const auto length = takeNumber(rest);
        if (!length || *length > rest.size())
            return std::nullopt;
        payload.texts.emplace_back(rest.substr(0, *length));
        rest.remove_prefix(*length);
    }
    return payload;
}

} // namespace

const char* RecordListSourceType()
{
    static const QByteArray type =
        "Quillmark.RecordListCachedData." + QUuid::createUuid().toByteArray(QUuid::Id128);
    return type.constData();
}

void Put(QMimeData& data, const Group& group)
{
    write(data, kGroupType, {group.library, {group.groupSet, group.group}});
}

void Put(QMimeData& data, const GroupSet& groupSet)
{
    write(data, kGroupSetType, {groupSet.library, {groupSet.groupSet}});
}

std::optional<Group> GetGroup(const QMimeData& data)
{
    const auto payload = read(data, kGroupType, 2);
    return payload ? std::optional(Group{payload->library, payload->texts[0], payload->texts[1]})
                   : std::nullopt;
}

std::optional<GroupSet> GetGroupSet(const QMimeData& data)
{
    const auto payload = read(data, kGroupSetType, 1);
    return payload ? std::optional(GroupSet{payload->library, payload->texts[0]}) : std::nullopt;
}

void PutRecordListSource(QMimeData& data, DatabaseKey library)
{
    write(data, RecordListSourceType(), {library, {}});
}

std::optional<DatabaseKey> GetRecordListSource(const QMimeData& data)
{
    const auto payload = read(data, RecordListSourceType(), 0);
    return payload ? std::optional(payload->library) : std::nullopt;
}

bool ClipboardHasRecords()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(kRecordListSerializedDataType);
}

} // namespace Controller::ClipSource
