#pragma once

#include "foundation/streams/PrintStream.h"

#include <QMimeData>

#include <memory>

// Styled text for the clipboard or a drag, as a data source prints it. It is recorded at once, so what
// becomes of the source doesn't matter; RTF, HTML and plain text are each written only when asked for.
class RecordedMimeData : public QMimeData {
public:
    // Runs the source to its end. A failure passes on to the caller.
    explicit RecordedMimeData(PrintStream::IDataSource& source);
    ~RecordedMimeData() override;

    QStringList formats() const override;

protected:
    RecordedMimeData();
    void record(PrintStream::IDataSource& source);
    QVariant retrieveData(const QString& type, QMetaType preferredType) const override;

private:
    class Recording;
    std::unique_ptr<Recording> m_recording;
};
