/*
 * Runs soffice without a window to convert a document into a temporary folder, and returns the
 * bytes of the result. Read() asks for flat OpenDocument XML and parses it in one pass: the faces
 * of the named styles are gathered first, then, at the text body, readChildren() and readElement()
 * call each other down the tree and append styled text.
 */
#include "support/LibreOffice.h"

#include "support/TemporaryFolder.h"

#include <QProcess>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace LibreOffice {
namespace {

// Reads the body of a flat OpenDocument text.
class FlatTextReader {
public:
    explicit FlatTextReader(const std::string& xml) : m_xml(QByteArray::fromStdString(xml)) {}

    CStyledString read()
    {
        QString styleName;
        while (!m_xml.atEnd()) {
            if (m_xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // A list style counts too, or the text properties of its levels would be filed under
            // the style before it. A default style has no name, and readElement() doesn't look up
            // the empty one.
            if (m_xml.name() == u"style" || m_xml.name() == u"default-style" || m_xml.name() == u"list-style")
                styleName = attribute("style:name");
            else if (m_xml.name() == u"text-properties")
                m_faces[styleName] = faceOfProperties();
            else if (m_xml.qualifiedName() == u"office:text")
                readChildren(Face::Plain, false);
        }
        return m_text;
    }

private:
    QString attribute(const char* name) const { return m_xml.attributes().value(name).toString(); }

    std::uint16_t faceOfProperties() const
    {
        // A position such as "super 58%" gives Superscript. An attribute that is missing reads as
        // empty and adds no face.
        const QString position = attribute("style:text-position");
        return (attribute("fo:font-weight") == "bold" ? Face::Bold : 0) |
               (attribute("fo:font-style") == "italic" ? Face::Italic : 0) |
               (attribute("style:text-underline-style") == "solid" ? Face::Underline : 0) |
               (attribute("fo:font-variant") == "small-caps" ? Face::SmallCaps : 0) |
               (position.startsWith("super") ? Face::Superscript : 0) |
               (position.startsWith("sub") ? Face::Subscript : 0);
    }

    void add(const QString& text, std::uint16_t face)
    {
        m_text.AddStyledText(text.toStdWString(), {.face = face});
    }

    void readChildren(std::uint16_t face, bool inParagraph)
    {
        // Expects the element's start tag to have been read. A nested call consumes the end tag of
        // each child, so the first one met here is the element's own.
        while (!m_xml.atEnd() && m_xml.readNext() != QXmlStreamReader::EndElement) {
            // Characters outside a paragraph are the white space between the XML's elements.
            if (m_xml.isCharacters() && inParagraph)
                add(m_xml.text().toString().replace('\n', ' '), face);
            else if (m_xml.isStartElement())
                readElement(face, inParagraph);
        }
    }

    void readElement(std::uint16_t face, bool inParagraph)
    {
        const QString name = m_xml.name().toString();
        // Faces add up on the way down: an italic span in a bold paragraph has both. `face` is
        // this call's copy, so what follows the element isn't touched.
        if (const QString style = attribute("text:style-name"); !style.isEmpty())
            face |= m_faces.value(style);
        // `text:c` is the number of spaces; where it is missing, toInt() gives 0 and the maximum
        // makes it one.
        if (name == "s")
            add(QString(std::max(attribute("text:c").toInt(), 1), ' '), face);
        else if (name == "tab" || name == "line-break")
            add(name == "tab" ? "\t" : "\n", face);
        else if (name == "note-body")
            add("[", Face::Plain);

        const bool isParagraph = name == "p" || name == "h";
        // Spans and links in a paragraph hold text, but the parts of a note don't: its citation
        // mark is dropped, while the paragraph in its body turns text on again. A note that reads
        // "x" comes out as "[x\r]".
        const bool holdsText =
            isParagraph || (inParagraph && m_xml.prefix() == u"text" && !name.startsWith("note"));
        readChildren(face, holdsText);
        if (isParagraph)
            add("\r", Face::Plain);
        else if (name == "note-body")
            add("]", Face::Plain);
    }

    QXmlStreamReader m_xml;
    // Filled before it is needed, as the styles precede the body in the file.
    QHash<QString, std::uint16_t> m_faces;
    CStyledString m_text;
};

} // namespace

std::string Convert(const CPath& document, const QString& format, const QString& importFilter)
{
    constexpr int kTimeLimitMs = 200'000;
    const TemporaryFolder folder;
    QStringList arguments{"--headless", "--convert-to", format, "--outdir", folder.path().qstring()};
    if (!importFilter.isEmpty())
        arguments << "--infilter=" + importFilter;
    QProcess office;
    office.start("soffice", arguments << document.qstring());
    // Not fatal: the test is marked as failed, and the function goes on to return what bytes there
    // are.
    EXPECT_TRUE(office.waitForFinished(kTimeLimitMs)) << office.errorString().toStdString();

    // The format may name a filter after a colon: "txt:Text" for letter.doc is looked for as
    // letter.txt.
    const std::string bytes =
        ContentsOf(folder / (document.stem() + L'.' + format.section(':', 0, 0).toStdWString()));
    EXPECT_FALSE(bytes.empty()) << "LibreOffice can't read " << document.utf8() << ": "
                                << office.readAllStandardError().toStdString();
    return bytes;
}

CStyledString Read(const CPath& document, const QString& importFilter)
{
    return FlatTextReader(Convert(document, "fodt", importFilter)).read();
}

} // namespace LibreOffice
