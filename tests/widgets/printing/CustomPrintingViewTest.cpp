#include "widgets/printing/CustomPrintingView.h"

#include "support/TemporaryFolder.h"

#include <QPdfWriter>
#include <QProcess>

namespace {

TEST(Printing, NumbersThePagesInTheirMargins)
{
    const TemporaryFolder folder;
    const QString file = (folder / "out.pdf").qstring();
    QTextDocument document;
    document.setHtml("<p>one</p><p style='page-break-before:always'>two</p>");
    CustomPrintingView view(document);
    view.leftHeader = "Head";
    view.rightFooter = "p##PAGE## ##PAGE##";
    view.pageStart = 5;
    view.suppressFirst = true;
    {
        QPdfWriter pdf(file);
        pdf.setPageMargins(QMarginsF() + 72, QPageLayout::Point);
        ASSERT_TRUE(view.print(pdf));
    }
    QProcess reader;
    reader.start("pdftotext", {file, "-"});
    ASSERT_TRUE(reader.waitForFinished());
    EXPECT_EQ(reader.readAll().replace('\f', " | ").simplified().toStdString(),
              "one | Head two p6 ##PAGE## |");
}

} // namespace
