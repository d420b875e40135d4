#pragma once

#include "foundation/streams/PrintStream.h"
#include "platform/clipboard/ClipboardContents.h"

#include <QMimeData>

#include <memory>

// Styled text for the clipboard or a drag, as a data source prints it. It is recorded at once, so what
// becomes of the source doesn't matter; RTF, HTML and plain text are each written only when asked for.
class RecordedMimeData : public QMimeData {
public:
    // Every type that it can write: RTF, HTML and plain text.
    static QStringList allTypes();

    // Runs the source to its end. A failure passes on to the caller. It offers `types`, of allTypes().
    explicit RecordedMimeData(PrintStream::IDataSource& source, QStringList types = allTypes());
    ~RecordedMimeData() override;

    QStringList formats() const override;
    // The same formats for other programs' pastes, each written as it is read. It outlives this.
    std::shared_ptr<const Platform::ClipboardContents> contents() const;

protected:
    explicit RecordedMimeData(QStringList types = allTypes());
    // What the source held on the way goes back to the system once it is recorded, as the records that a
    // list was ordered by, so that the text of a paste, written after, is not added to it.
    void record(PrintStream::IDataSource& source);
    QVariant retrieveData(const QString& type, QMetaType preferredType) const override;

private:
    class Recording;
    class Contents;
    std::shared_ptr<Recording> m_recording;
    QStringList m_types;
};

// Puts the data on the clipboard. Under X11 the display's clipboard is served from the recording, so that
// another program's paste is written as it reads it and never held whole; our own windows then read it
// through Qt's clipboard as any program does. Elsewhere it goes to Qt's clipboard.
void PutOnClipboard(std::unique_ptr<RecordedMimeData> data);
