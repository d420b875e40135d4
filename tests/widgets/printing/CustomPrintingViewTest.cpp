#include "widgets/printing/CustomPrintingView.h"

#include "support/TemporaryFolder.h"

#include <QPdfWriter>
#include <QProcess>
#include <QTextCursor>

namespace {

// The words on the pages, with a bar after each page.
std::string printed(const CustomPrintingView& view)
{
    const TemporaryFolder folder;
    const QString file = (folder / "out.pdf").qstring();
    {
        QPdfWriter pdf(file);
        pdf.setPageMargins(QMarginsF() + 72, QPageLayout::Point);
        EXPECT_TRUE(view.print(pdf));
    }
    QProcess reader;
    reader.start("pdftotext", {"-layout", file, "-"});
    EXPECT_TRUE(reader.waitForFinished());
    return reader.readAll().replace('\f', " | ").simplified().toStdString();
}

TEST(Printing, NumbersThePagesInTheirMargins)
{
    QTextDocument document;
    document.setHtml("<p>one</p><p style='page-break-before:always'>two</p>");
    CustomPrintingView view(document);
    view.leftHeader = "Head";
    view.rightFooter = "p##PAGE## ##PAGE##";
    view.pageStart = 5;
    view.suppressFirst = true;
    EXPECT_EQ(printed(view), "one | Head two p6 ##PAGE## |");
}

TEST(Printing, ATextPrintedWhileItIsWrittenLosesNoWordAndIsNeverHeldWhole)
{
    QTextDocument document;
    CustomPrintingView view(document);
    QString text;
    view.writeText = [&](const std::function<void()>& written) {
        QTextCursor cursor(&document);
        for (int number = 1; number <= 300; ++number) {
            QTextBlockFormat format;
            format.setLeftMargin(number % 2 * 200);
            if (number == 150)
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            const QString paragraph = QString("word%1 ").arg(number).repeated(40);
            cursor.insertBlock(format);
            cursor.insertText(paragraph);
            text += paragraph;
            written();
        }
    };

    QString pages = QString::fromStdString(printed(view));
    EXPECT_TRUE(pages.contains("word149 | word150"));
    EXPECT_TRUE(pages.remove(" |") == text.trimmed());
    EXPECT_LT(document.characterCount(), text.size() / 3);
}

} // namespace
