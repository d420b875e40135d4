#pragma once

#include <QObject>

class ILibraryWindow;
class QDropEvent;
class QMLibraryView;
class QRubberBand;
class RecordTransfer;
class SelectedAttachments;

// Drags the selected references out of the table, and takes in references of other libraries and files
// dropped on a row.
class ReferenceDragAndDrop : public QObject {
public:
    ReferenceDragAndDrop(ILibraryWindow& library, QMLibraryView& table, RecordTransfer& transfer,
                         SelectedAttachments& attachments);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startDrag();
    // The other library whose selection is being dragged; null when it is something else.
    ILibraryWindow* foreignSource(const QDropEvent& event) const;
    // The row that would take the dragged files; -1 for none.
    int rowForFiles(const QDropEvent& event) const;
    void validateDrop(QDropEvent& event);
    void acceptDrop(QDropEvent& event);

    ILibraryWindow& m_library;
    QMLibraryView& m_table;
    RecordTransfer& m_transfer;
    SelectedAttachments& m_attachments;
    QRubberBand* m_highlight;
};
