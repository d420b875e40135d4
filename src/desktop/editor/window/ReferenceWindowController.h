#pragma once

#include "desktop/editor/ReferenceEditor.h"
#include "desktop/shell/editing/PDFRecordDataSource.h"

class QMReferenceWindow;
class ReferenceEditors;

// The editor that has a window of its own: opens a reference or a new one, steps through the list that the
// library shows, reverts, prints and closes.
class ReferenceWindowController : public ReferenceEditor, public PDFRecordDataSource {
    Q_OBJECT

public:
    ReferenceWindowController(ILibraryWindow& library, ReferenceEditors& editors);
    ~ReferenceWindowController() override;

    QMReferenceWindow& referenceWindow() const { return *m_window; }

    // Shows that record, or a new reference for an empty id, in place of any edits.
    void setRecordInfo(const RecordId& id);
    // Next and Previous end when the library goes to another group; this makes them work again.
    void followShownList();
    // Offers to save first. False when the window stays open.
    bool closeRefWindow();

    IPdfPane* pdfController() const override { return m_pdfPane.get(); }
    void OnActivatePDF() override;

    // What its PDF pane shows.
    RecordId refID() const override { return ReferenceEditor::refID(); }
    bool hasRecord() const override;
    bool isInTrash() const override;
    QMRecord record() const override { return ReferenceEditor::record(); }
    ILibraryWindow& libraryDocument() const override { return library(); }
    void attachPDF(QWidget* view) override;
    void removePDF(int linkIndex) override { doRemovePdfLink(linkIndex); }
    std::optional<CStyledString> currentPDFField() const override;

signals:
    void closed();

private:
    void handleCommands();
    // The read status and the rating.
    void handleMarkCommands();
    void handleLibraryCommands();
    void restoreWindowFrame();
    void onCloseRequested(QCloseEvent& event);
    void doQMRevert();
    void print();
    std::optional<int> rowInLibrary();
    // Empty at the ends of the list.
    RecordId neighbour(int step);
    void doNextPrevRecord(int step);
    void updateLibrary();
    void selectInLibrary();
    bool IsRead() const;
    // As the window opens a record, if the user wants that.
    void markReadUnasked();
    QString makeWindowTitle() const;
    void updateWindow();

    ReferenceEditors& m_editors;
    std::unique_ptr<QMReferenceWindow> m_window;
    std::unique_ptr<IPdfPane> m_pdfPane; // in the window, and so gone before it
    bool m_followsList = true;
    bool m_isAnnounced = true; // False until the library has heard of the new reference.
};
