#pragma once

#include "foundation/record/QMRecord.h"
#include "services/RecordId.h"

#include <functional>
#include <memory>
#include <optional>

class ILibraryWindow;
class QWidget;

// What shows one record to a PDF pane: the library window, or a reference window.
class PDFRecordDataSource {
public:
    virtual RecordId refID() const = 0;
    virtual bool hasRecord() const = 0;
    virtual bool isInTrash() const = 0;
    // With the edits not yet stored.
    virtual QMRecord record() const = 0;
    virtual ILibraryWindow& libraryDocument() const = 0;
    // Runs the attach-file command for the record, in the window of `view`.
    virtual void attachPDF(QWidget* view) = 0;
    // Takes the link at that place of the attachments field off the record, as an edit of its editor.
    virtual void removePDF(int linkIndex) = 0;
    // The attachments field with the edits not yet stored; none when the type has no such field.
    virtual std::optional<CStyledString> currentPDFField() const = 0;

protected:
    ~PDFRecordDataSource() = default;
};

// The PDF pane of a window, which the PDF feature makes.
class IPdfPane {
public:
    virtual ~IPdfPane() = default;

    virtual QWidget* widget() = 0;
    // Its data source shows another record, or may have changed the record's attachments. The pane follows
    // when it shows, or else once it comes into view; and only when the record or its PDFs differ.
    virtual void sourceChanged() = 0;
    // Reads the record's PDFs again.
    virtual void refresh() = 0;
    // Offers to save changes to the PDF shown.
    virtual void saveIfChanged() = 0;
    // As the window that holds it closes: Save, Don't Save, which forgets the changes, or Cancel, which
    // keeps the window open (false, as when the notes couldn't be saved).
    virtual bool mayCloseWindow() = 0;
    // The notes of the PDF shown have changes that save() writes, asking nothing.
    virtual bool canSave() const = 0;
    virtual void save() = 0;
    // -1 is the first that opens, any other negative number the last.
    virtual void selectPDFItem(int index) = 0;
    virtual int currentDocIdx() const = 0;
    // Handles the PDF commands on CommandTarget::of(owner) too: the window that holds it, say.
    virtual void handleCommandsOn(QObject* owner) = 0;
    // Is told the label for the tab that holds the pane: "PDF", or "PDF - " and the name of the PDF.
    virtual void onTitleChanged(std::function<void(const QString&)> tell) = 0;
};

// library.providers().find<IPdfPanes>(), for the windows that show a PDF pane.
class IPdfPanes {
public:
    virtual std::unique_ptr<IPdfPane> makePane(PDFRecordDataSource& source) = 0;

protected:
    ~IPdfPanes() = default;
};
