#pragma once

#include "services/IDatabaseScrap.h"

#include <QMimeData>

// Records copied from a library for a paste in another, whose bytes are written on a thread of the pool
// from the moment of the copy on. Asked for before they are written, they are waited for.
class CopiedRecordsMimeData : public QMimeData {
public:
    explicit CopiedRecordsMimeData(CBasePtr<Quillmark::IScrapBytes> bytes);

    // For a paste of ours, which waits for them under its progress; they outlive the clipboard's data.
    const CBasePtr<Quillmark::IScrapBytes>& bytes() const { return m_bytes; }

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;

protected:
    // For another program's paste, as it asks.
    QVariant retrieveData(const QString& type, QMetaType preferredType) const override;

private:
    CBasePtr<Quillmark::IScrapBytes> m_bytes;
};
