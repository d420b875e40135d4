#pragma once

#include "desktop/pdf/annotations/NoteLayer.h"
#include "desktop/pdf/pane/PdfPaneView.h"
#include "desktop/shell/editing/PDFRecordDataSource.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class PDFAnnotationListController;
class PDFDisplayController;
class PDFToolbarController;
class PdfDocumentCache;
class PdfView;

// The PDF pane of one window: lists the PDFs attached to the record that its data source shows, opens the
// chosen one through the library's document cache, and shows it, or a message in its place. It feeds the
// toolbar and answers the enabling of the PDF commands, which it hands to the display controller.
class PDFContainerController : public QObject, public IPdfPane {
    Q_OBJECT

public:
    PDFContainerController(PDFRecordDataSource& source, PdfDocumentCache& cache);
    ~PDFContainerController() override;

    QWidget* widget() override;
    PdfPaneView& paneView() const { return *m_view; }
    PdfView& displayView() const;
    PDFDisplayController& displayController() const { return *m_displayController; }
    PDFToolbarController& toolbarController() const { return *m_toolbarController; }
    NoteLayer& noteLayer() const { return *m_noteLayer; }

    void sourceChanged() override;
    void refresh() override;
    // Asks whether to save the notes of the PDF shown, or to forget them.
    void saveIfChanged() override;
    // As the library window closes: Save, Don't Save, or Cancel, which keeps it open (false).
    bool mayClose();
    bool mayCloseWindow() override;
    // The notes of the PDF shown have changes that aren't in its file.
    bool isChanged() const;
    bool canSave() const override;
    void save() override;
    void selectPDFItem(int index) override;
    int currentDocIdx() const override { return m_currentDocIdx; }
    void handleCommandsOn(QObject* owner) override;
    void onTitleChanged(std::function<void(const QString&)> tell) override;

    void clearRecordInfo();
    void update_filtered_PDF_list();
    void setCurrentDoc(int index);
    bool setDoc(int index);
    // Goes to that page of the PDF shown, if it has one.
    void keepPage(int page);
    // The name of the PDF shown; none when the index is outside the list.
    std::optional<QString> currentDoc() const;
    QString fullPathOf(int index) const { return m_fullPath.value(index); }
    const QStringList& shortNames() const { return m_shortName; }
    void closeCurrentDoc();
    void revertCurrentDoc();
    // The message shown in place of a PDF; empty while one shows.
    QString displayMessage() const;
    QString tabTitle() const { return m_title; }

    // The toolbar's fields; zoom as a scale.
    void setAutoCurrentPage(int page);
    void setCurrentPage(int page);
    void setPageCount(int count);
    void setZoom(double scale);
    void setAutoZoom(double scale);
    void updatePDFPage();

    // The place of the shown PDF's link among all links of the attachments field.
    int linkIndexOfCurrentDoc() const;
    bool libraryIsReadOnly() const;

signals:
    // The label of the tab that holds the pane: "PDF", or "PDF - name".
    void titleChanged(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The parts of the pane that the constructor wires up, in this order: the paperclip's menu, what the
    // pages, the toolbar's fields, the shared documents and the pane's outline, thumbnails and password field
    // tell, and the list of notes.
    void setUpPaperclip();
    void followView();
    void followToolbar();
    void followCache();
    void followPane();
    void setUpNotesList();
    void orderForTab();
    enum class Leaving { Stays, Closes, ClosesForgetting };
    bool askToSave(Leaving leaving);
    // The notes of the PDF shown as typed so far, or none.
    std::shared_ptr<NoteDocument> committedNotes();
    // False when that failed, which the user has been told.
    bool writeNotes(NoteDocument& notes);
    void trackChangedPDF();
    void hideDisplayView(bool hide, bool keepMessage = false);
    void setDisplayMessage(const QString& message);
    void updateTitle(const std::optional<QString>& name);
    void build_paperclip_menu();
    void onPDFNextPage();
    void onPDFPrevPage();
    void onPDFZoomStep(bool in);
    void onPDFFind();
    void selectAllText();
    void OnOpenLinkPDF();
    void onAttachPDF();
    // The user attached files to the record in this window: the last of them that opens shows.
    void showAppended();
    void onPDFRemove();
    void onPDFEmail();
    void showNotes();
    void reloadNavigation();
    void reloadThumbnails();
    // Runs a command that draws the pages for others, as printing does, once the notes of the PDF shown are
    // read, so that they are on them: at once when they are, else with the wait cursor until they are, or
    // until another PDF shows, which drops it.
    void whenNotesRead(std::function<void()> command);
    struct Waiting {
        QString path;
        std::function<void()> command;
    };
    void setWaiting(std::optional<Waiting> waiting);
    std::optional<CStyledString> attachmentsField() const;

    PDFRecordDataSource& m_PDFRecordDataSource;
    PdfDocumentCache& m_cache;
    QPointer<PdfPaneView> m_view;
    PDFDisplayController* m_displayController;
    PDFToolbarController* m_toolbarController;
    QPointer<NoteLayer> m_noteLayer;                        // with the pane's widgets
    QPointer<PDFAnnotationListController> m_annotationList; // with them too
    RecordId myRefID;
    QStringList m_shortName;
    QStringList m_fullPath;
    std::vector<std::string> m_linkText; // the field's line of each PDF
    int m_currentDocIdx = 0;
    QString m_shownPath; // registered with the cache
    bool m_shownInTrash = false;
    std::optional<Waiting> m_waiting; // for the notes of its file
    QString m_title;
    // What the pane last followed, and whether it is behind its source.
    std::optional<CStyledString> m_followedField;
    bool m_behind = true;
};
