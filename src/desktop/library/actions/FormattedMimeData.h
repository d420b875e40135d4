#pragma once

#include "foundation/streams/PrintStream.h"

#include <QMimeData>

namespace OVServices {
class IRecordList;
}

// References in the current output style, for the clipboard or a drag. They are formatted at once, so what
// becomes of the library doesn't matter; RTF, HTML and plain text are each written only when asked for.
class FormattedMimeData : public QMimeData {
public:
    // A failure is reported and thrown.
    explicit FormattedMimeData(const OVServices::IRecordList& records);
    ~FormattedMimeData() override;

    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& type, QMetaType preferredType) const override;

private:
    class Recording;
    std::unique_ptr<Recording> m_recording;
};
