/*
 * Offers copied records on the clipboard under the application's own format, beside whatever the
 * base class holds, such as plain text. The bytes are fetched only when that format is asked for.
 */
#include "desktop/library/actions/CopiedRecordsMimeData.h"

#include "desktop/shell/clipboard/ClipSource.h"

using Controller::ClipSource::kRecordListSerializedDataType;

CopiedRecordsMimeData::CopiedRecordsMimeData(CBasePtr<Quillmark::IScrapBytes> bytes)
    : m_bytes(std::move(bytes))
{
}

QStringList CopiedRecordsMimeData::formats() const
{
    return QMimeData::formats() << kRecordListSerializedDataType;
}

bool CopiedRecordsMimeData::hasFormat(const QString& type) const
{
    return type == kRecordListSerializedDataType || QMimeData::hasFormat(type);
}

QVariant CopiedRecordsMimeData::retrieveData(const QString& type, QMetaType preferredType) const
{
    if (type != kRecordListSerializedDataType)
        return QMimeData::retrieveData(type, preferredType);
    std::string bytes;
    // Without a progress to show, a failure here just yields an invalid variant, which means no
    // data.
    if (m_bytes->GetBytes(nullptr, bytes) != Status::Ok)
        return {};
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
