#pragma once

#include "desktop/shell/editing/PDFRecordDataSource.h"
#include "gateway/DatabaseNotifications.h"

#include <QObject>

class ILibraryWindow;

// What the library window's PDF pane shows: the selected reference, with the edits of the window or Quick
// Edit that has it open. The pane is told when the selection changes, or the reference in the library.
class LibraryPdfSource : public QObject,
                         public PDFRecordDataSource,
                         private Common::CDatabaseNotificationClient {
    Q_OBJECT

public:
    explicit LibraryPdfSource(ILibraryWindow& library);
    ~LibraryPdfSource() override;

    void setPane(IPdfPane& pane);

    RecordId refID() const override { return m_id; }
    bool hasRecord() const override { return bool(m_id); }
    bool isInTrash() const override;
    QMRecord record() const override;
    ILibraryWindow& libraryDocument() const override { return m_library; }
    void attachPDF(QWidget* view) override;
    void removePDF(int linkIndex) override;
    std::optional<CStyledString> currentPDFField() const override;

private:
    void OnRecordsChanged(const OVServices::RecordChanges& changes) override;
    void follow();

    ILibraryWindow& m_library;
    IPdfPane* m_pane = nullptr;
    RecordId m_id;
};
