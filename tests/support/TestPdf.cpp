/*
 * Writes a PDF as text from the fields of TestPdf. The objects are gathered in a PdfWriter, which
 * refers to them by number and at the end puts a table of their offsets behind them. The page tree
 * comes first, empty, since each page names it as its parent, and is filled in once the pages are
 * known. A password or a ban on printing sends the finished file through qpdf, which encrypts it.
 */
#include "support/TestPdf.h"

#include <QStringEncoder>
#include <QStringList>

#include <qpdf/qpdf-c.h>

namespace {

// An object's number is its place in the list, from 1, so objects may be replaced but not removed
// or reordered once something refers to them.
class PdfWriter {
public:
    // Answers a reference to the object.
    std::string add(std::string body)
    {
        m_objects.push_back(std::move(body));
        return std::to_string(m_objects.size()) + " 0 R";
    }

    std::string addStream(const std::string& data, const std::string& entries = "")
    {
        // The length counts the data alone, without the line breaks around it: "abc" gives 3.
        return add("<<" + entries + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data +
                   "\nendstream");
    }

    void replaceFirst(std::string body) { m_objects.front() = std::move(body); }
    // The number that the next object added takes.
    size_t next() const { return m_objects.size() + 1; }

    std::string finish(const std::string& trailerEntries) const
    {
        // One more than the objects, for entry 0, the head of the free list: three objects make a
        // count of 4.
        const std::string count = std::to_string(m_objects.size() + 1);
        std::string file = "%PDF-1.4\n";
        std::string table = "xref\n0 " + count + "\n0000000000 65535 f \n";
        for (int number = 1; const std::string& object : m_objects) {
            // Taken before the object is appended, so it is the offset where the object starts: 9
            // for the first, behind the header. Each entry must be 20 bytes long, which the space
            // before the line break makes up.
            table += QString::asprintf("%010zu 00000 n \n", file.size()).toStdString();
            file += std::to_string(number++) + " 0 obj\n" + object + "\nendobj\n";
        }
        // The table follows the objects directly, so the size of `file` is also the offset of the
        // table.
        return file + table + "trailer\n<</Size " + count + trailerEntries + ">>\nstartxref\n" +
               std::to_string(file.size()) + "\n%%EOF\n";
    }

private:
    std::vector<std::string> m_objects;
};

std::string hexString(const QByteArray& bytes)
{
    // Hex digits need no escapes for brackets or backslashes in the text.
    return '<' + bytes.toHex().toStdString() + '>';
}

std::string textString(const std::string& text)
{
    // The byte order mark tells a reader that the string is UTF-16: "A" becomes <feff0041>.
    QStringEncoder encode(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    return hexString(encode(QString::fromStdString(text)));
}

std::string contentOf(const std::string& page)
{
    std::string content = "BT /F 12 Tf 16 TL 72 720 Td\n";
    // Each line is set 16 points below the last, from 720 down: the second is at 704. Characters
    // outside Latin-1 are lost here.
    for (const QString& line : QString::fromStdString(page).split('\n'))
        content += hexString(line.toLatin1()) + " Tj T*\n";
    return content + "ET";
}

std::string encrypted(const std::string& plain, const std::string& password, bool printable)
{
    // An empty owner password would open the file with full rights, whatever the permissions say.
    const std::string owner = password.empty() ? "the owner's" : password;
    qpdf_data file = qpdf_init();
    qpdf_silence_errors(file);
    std::string bytes;
    if ((qpdf_read_memory(file, "plain", plain.data(), plain.size(), "") & QPDF_ERRORS) == 0 &&
        (qpdf_init_write_memory(file) & QPDF_ERRORS) == 0) {
        qpdf_set_r6_encryption_parameters2(file, password.c_str(), owner.c_str(), QPDF_TRUE, QPDF_TRUE,
                                           QPDF_TRUE, QPDF_TRUE, QPDF_TRUE, QPDF_TRUE,
                                           printable ? qpdf_r3p_full : qpdf_r3p_none, QPDF_TRUE);
        // The buffer belongs to `file`, so it is copied before the cleanup. After a failure at any
        // step the result is empty.
        if ((qpdf_write(file) & QPDF_ERRORS) == 0)
            bytes.assign(reinterpret_cast<const char*>(qpdf_get_buffer(file)), qpdf_get_buffer_length(file));
    }
    qpdf_cleanup(&file);
    return bytes;
}

} // namespace

std::string TestPdf::bytes() const
{
    PdfWriter pdf;
    const std::string pageTree = pdf.add("");
    const std::string font =
        pdf.add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");

    std::string annotations;
    // The first note spans 710 to 730, the second 680 to 700.
    for (int top = 740; const std::string& note : notes) {
        top -= 30;
        annotations += pdf.add("<</Type/Annot/Subtype/Text/Rect[30 " + std::to_string(top) + " 50 " +
                               std::to_string(top + 20) + "]/Contents" + textString(note) + ">>") +
                       ' ';
    }
    for (const std::string& annotation : this->annotations)
        annotations += pdf.add(annotation) + ' ';
    std::string pageBox;
    if (rotation != 0)
        pageBox += "/Rotate " + std::to_string(rotation);
    if (!cropBox.empty())
        pageBox += "/CropBox[" + cropBox + "]";
    std::string kids;
    std::vector<std::string> pageRefs;
    for (const std::string& page : pages) {
        std::string content = contentOf(page), images;
        // The image goes on the first page only, stretched over all of it and drawn before the
        // text, which stays on top.
        if (image.first > 0 && pageRefs.empty()) {
            content = "q 612 0 0 792 0 0 cm /Im Do Q\n" + content;
            images = "/XObject<</Im " +
                     pdf.addStream(std::string(100, '\x80'),
                                   "/Type/XObject/Subtype/Image/Width " + std::to_string(image.first) +
                                       "/Height " + std::to_string(image.second) +
                                       "/ColorSpace/DeviceGray/BitsPerComponent 8") +
                     ">>";
        }
        content = pdf.addStream(content);
        // Links are added only with the last page, when the pages before it have references. "#2"
        // takes the second page; a number that isn't an earlier page's makes `at` throw.
        for (int index = 0; pageRefs.size() + 1 == pages.size() && index < int(links.size()); ++index) {
            const std::string& link = links[index];
            const std::string action = link.starts_with('#')
                                           ? "/Dest[" + pageRefs.at(std::stoi(link.substr(1)) - 1) + "/Fit]"
                                           : "/A<</S/URI/URI(" + link + ")>>";
            annotations += pdf.add("<</Type/Annot/Subtype/Link/Border[0 0 0]/Rect[72 " +
                                   std::to_string(700 - 20 * index) + " 372 " +
                                   std::to_string(718 - 20 * index) + "]" + action + ">>") +
                           ' ';
        }
        // The exchange empties the list, so the notes and given annotations go to the first page
        // and the links to the last.
        pageRefs.push_back(pdf.add("<</Type/Page/Parent " + pageTree + "/MediaBox[0 0 612 792]" + pageBox +
                                   "/Resources<</Font<</F " + font + ">>" + images + ">>/Contents " +
                                   content + "/Annots[" + std::exchange(annotations, "") + "]>>"));
        kids += pageRefs.back() + ' ';
    }
    pdf.replaceFirst("<</Type/Pages/Count " + std::to_string(pages.size()) + "/Kids[" + kids + "]>>");

    std::string catalog = "<</Type/Catalog/Pages " + pageTree;
    if (!xmp.empty()) {
        catalog +=
            "/Metadata " + pdf.addStream("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><rdf:Description>" +
                                             xmp + "</rdf:Description></rdf:RDF></x:xmpmeta>",
                                         "/Type/Metadata/Subtype/XML");
    }
    if (!outline.empty()) {
        const auto reference = [](size_t number) { return std::to_string(number) + " 0 R"; };
        // The numbers are worked out ahead, as entries name their neighbours: if the next is 10,
        // three entries take 11 to 13, and 12 points back to 11 and on to 13. Nothing else may be
        // added to `pdf` until the loop ends.
        const size_t top = pdf.next(), first = top + 1, last = top + outline.size();
        catalog += "/Outlines " + reference(top);
        pdf.add("<</Type/Outlines/First " + reference(first) + "/Last " + reference(last) + "/Count " +
                std::to_string(outline.size()) + ">>");
        for (const auto& [title, page] : outline) {
            // Pages count from 0 here, but from 1 in the links.
            const size_t number = pdf.next();
            pdf.add("<</Title" + textString(title) + "/Parent " + reference(top) + "/Dest[" +
                    pageRefs.at(size_t(page)) + "/Fit]" +
                    (number > first ? "/Prev " + reference(number - 1) : "") +
                    (number < last ? "/Next " + reference(number + 1) : "") + ">>");
        }
    }
    const std::string root = pdf.add(catalog + ">>");
    std::string entries;
    for (const auto& [key, value] : info)
        entries += '/' + key + textString(value);
    const std::string information = pdf.add("<<" + entries + ">>");
    std::string lock;
    // Only declares encryption: the strings and streams stay as written, and both key entries are
    // the same fixed bytes.
    if (locked) {
        const std::string key = hexString(QByteArray(32, '\x5a'));
        lock = "/Encrypt " + pdf.add("<</Filter/Standard/V 1/R 2/O" + key + "/U" + key + "/P -4>>") + "/ID[" +
               key + key + "]";
    }
    const std::string plain = pdf.finish("/Root " + root + "/Info " + information + lock);
    return password.empty() && printable ? plain : encrypted(plain, password, printable);
}
