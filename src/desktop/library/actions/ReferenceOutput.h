#pragma once

#include <QObject>

class ILibraryWindow;

// The selected references in an output style: Copy Formatted, Print, Export and E-mail Reference.
class ReferenceOutput : public QObject {
public:
    explicit ReferenceOutput(ILibraryWindow& library);

private:
    void print();
    void OnFileExport();
    void emailReference();

    ILibraryWindow& m_library;
};
