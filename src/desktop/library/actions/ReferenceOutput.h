#pragma once

#include "desktop/shell/features/IReferenceEmail.h"

#include <QObject>

#include <functional>

class CustomPrintingView;
class ILibraryWindow;
class QWidget;

// The selected references in an output style: Copy Formatted, Print, Export and E-mail Reference.
class ReferenceOutput : public QObject, public IReferenceEmail {
public:
    // `list` is the window's list of references, which has a say in Print while it has the keyboard.
    ReferenceOutput(ILibraryWindow& library, QWidget& list);

    // The first of the records.
    void emailReference(const OVServices::IRecordList& records) override;

private:
    void print();
    void OnFileExport();

    ILibraryWindow& m_library;
};

// What heads the printed pages of a library's references and names the printed file: "Thesis Library", and a
// name that already says so, as "My Quillmark Library", as it stands.
QString PrintedLibraryName(const QString& libraryName);

// How Print lays out references: the library's name and the page number head each page. `use` prints the
// view, on a device or through the print dialog.
void WithReferencePrinting(const OVServices::IRecordList& records, const QString& libraryName,
                           const std::function<void(const CustomPrintingView&)>& use);
