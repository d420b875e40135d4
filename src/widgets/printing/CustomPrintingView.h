#pragma once

#include "foundation/files/CPath.h"

#include <QPageLayout>
#include <QPageRanges>
#include <QString>

#include <functional>

namespace PrintStream {
class IStream;
}
namespace Orvane::CP {
class CFileReplacement;
}
class QPagedPaintDevice;
class QPrinter;
class QTextDocument;
class QWidget;

// In a header or footer, stands for the page's number.
inline constexpr const char* PrintViewPageNumberToken = "##PAGE##";

// Prints a text document, with up to six texts in the margins of each page.
class CustomPrintingView {
public:
    // The document is laid out anew for the paper, so it should not be one that is on screen.
    explicit CustomPrintingView(QTextDocument& document) : m_document(document) {}

    // Shown in the document's default font.
    QString leftHeader, centerHeader, rightHeader;
    QString leftFooter, centerFooter, rightFooter;
    // The number of the first page.
    int pageStart = 1;
    // Leaves the first page without headers and footers.
    bool suppressFirst = false;
    // For a text that may be too long to hold, in the default font of the document, which is then empty.
    // Called while printing, it writes the text into the stream, which prints it as it goes and lets go of
    // what it has printed. It throws to give up: a printer then gets the pages made so far, and a file is
    // not written.
    std::function<void(PrintStream::IStream& stream)> writeText;

    // Shows the print dialog and prints, on the paper chosen in RunPageSetup. False when it was cancelled, or
    // failed, which the user has then been told.
    bool runPrintOperation(const QString& jobTitle, QWidget* parent) const;
    // Prints as the print dialog has set the printer up, on paper or into its file, named by the printer's
    // document name. False when it failed, which the user has then been told: why the file may not be
    // replaced, where it is one of a library that is open, else that it could not be printed.
    bool printAsSetUp(QPrinter& printer, QWidget* parent) const;
    // Prints the device's page ranges, with its paper and margins.
    [[nodiscard]] bool print(QPagedPaintDevice& device) const;
    // Replaces the file, only when all went well. A text that is written while printing goes into the file a
    // page at a time.
    [[nodiscard]] bool printToPdf(const CPath& file, const QPageLayout& layout, const QString& title,
                                  const QPageRanges& ranges) const;

private:
    class Pages;

    [[nodiscard]] bool printToPdf(Orvane::CP::CFileReplacement& replacement, const QPageLayout& layout,
                                  const QString& title, const QPageRanges& ranges) const;

    void printDocument(Pages& pages) const;
    void printWhileWriting(Pages& pages) const;
    void printWhileWritingOnThreads(Pages& pages, class PdfPages& pdf) const;

    QTextDocument& m_document;
};

// Lets the user choose the paper and margins for all printing until the program ends.
void RunPageSetup(QWidget* parent);
