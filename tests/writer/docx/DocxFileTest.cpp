/*
 * Takes .docx files through opening, editing and saving, and compares the result with what went
 * in: part by part, by the main part's markup after each undo and redo, or by what LibreOffice
 * reads from the file. Helpers take a package apart into a map of its parts and build one around a
 * main part that a test supplies, so both odd and damaged markup can be given to the reader.
 * Refusals are told by the text of the error thrown, and for oversized input by the rise in memory
 * too. The last test calls the writer's prefix function directly on strings.
 */
#include "foundation/zip/CZipReader.h"
#include "foundation/zip/CZipWriter.h"
#include "support/LibreOffice.h"
#include "support/MemoryPeak.h"
#include "support/TemporaryFolder.h"
#include "support/writer/WordFixture.h"
#include "writer/docx/XmlTree.h"

#include <QRegularExpression>
#include <gmock/gmock.h>

#include <random>
#include <regex>

using namespace Word;
using testing::HasSubstr;
using testing::Not;

namespace {

using Parts = std::map<std::string, std::string>;
const std::string kMain = "word/document.xml";

// Gives each entry's bytes under its name. As a sorted map, two packages compare equal whatever
// the order of their entries or the way they are compressed.
Parts partsOf(const CPath& file)
{
    CZipReader zip;
    // An EXPECT, since the ASSERT macros return without a value and can't be used in a function
    // that gives one back.
    EXPECT_TRUE(zip.Open(file));
    Parts parts;
    for (const std::string& name : zip.EntryNames())
        parts[name] = *zip.ReadEntry(name);
    return parts;
}

// How often each element occurs, but for those that only carry runs of text.
std::map<QString, int> elementsOf(const std::string& xml)
{
    // Matches opening and empty tags only: in "</w:p>", "<?xml" and "<!--" the character after the
    // bracket is not one of a name. So "<w:p><w:br/></w:p>" counts one w:p and one w:br.
    static const QRegularExpression tag(R"(<([\w:]+))");
    std::map<QString, int> counts;
    for (const auto& match : tag.globalMatch(QString::fromStdString(xml)))
        ++counts[match.captured(1)];
    for (const char* name : {"w:r", "w:rPr", "w:pPr", "w:t", "w:instrText"})
        counts.erase(name);
    return counts;
}

class Docx : public testing::Test {
protected:
    // Converts the flat document that lies beside the test program, so that the file under test
    // was written by another program than the one that reads it here.
    CPath thesis()
    {
        return folder.write(
            "thesis.docx",
            LibreOffice::Convert(QCoreApplication::applicationDirPath() + "/thesis.fodt", "docx"));
    }
    // A new document's file, with its main part replaced.
    CPath fileWith(const std::string& mainPart)
    {
        // Saving a blank document supplies the content types, relationships and other parts that a
        // package needs, so only the main part is the test's own. Each call writes made.docx
        // again, so a test that calls this in a loop closes its document before the next round.
        const DocumentPtr blank = word.add();
        word.save(blank, folder / "made.docx");
        word.close(blank);
        Parts parts = partsOf(folder / "made.docx");
        parts[kMain] = mainPart;
        CZipWriter zip;
        for (const auto& [name, bytes] : parts)
            zip.AddEntry(name, bytes);
        return folder.write("made.docx", zip.SaveToBytes());
    }
    // Gives the message of an Error, or an empty text where the action succeeds, so that a check
    // for part of a message fails then as well. Exceptions of other types pass through and fail
    // the test.
    static std::string failureOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const Error& error) {
            return error.what();
        }
        return {};
    }

    WordFixture word;
    TemporaryFolder folder;
    // Built from folder, so it has to be declared after it: members are initialised in the order
    // of their declaration.
    const CPath out = folder / "out.docx";
};

TEST_F(Docx, AThesisMadeElsewhereComesBackAsItWasButForTheParagraphTypedIn)
{
    const CPath file = thesis();
    Parts original = partsOf(file);
    // Makes sure that the converted file has these features at all. Without them the comparisons
    // below could pass and prove little.
    for (const char* feature :
         {"<w:tbl>", "<w:drawing>", "<w:numPr>", "<w:footnoteReference", "<w:endnoteReference",
          "<w:commentRangeStart", "<m:oMath", "<w:ins ", "<w:del ", "<w:txbxContent>"})
        ASSERT_THAT(original[kMain], HasSubstr(feature));
    const DocumentPtr document = word.open(file);
    word.save(document, out);
    // With nothing edited, each part must come back byte for byte.
    EXPECT_TRUE(partsOf(out) == original);

    RangeOf(document, L"The end")->InsertAfter(L" indeed");
    word.save(document, out);
    Parts edited = partsOf(out);
    // Moves both main parts out and leaves empty texts in their places, so the comparison of the
    // maps covers all the other parts.
    const std::string before = std::exchange(original[kMain], {});
    const std::string after = std::exchange(edited[kMain], {});
    EXPECT_TRUE(edited == original);
    // Cuts from the last "<w:p>" before the words up to the next "</w:p>", which stays: "A<w:p>The
    // end</w:p>B" becomes "A</w:p>B". What is left of the two versions must be identical, so an
    // edit that touched a neighbouring paragraph would show.
    const auto withoutParagraph = [](std::string xml) {
        const std::size_t text = xml.find("The end");
        const std::size_t start = xml.rfind("<w:p>", text);
        return xml.erase(start, xml.find("</w:p>", text) - start);
    };
    EXPECT_THAT(after, HasSubstr("The end indeed."));
    EXPECT_TRUE(withoutParagraph(after) == withoutParagraph(before));
}

TEST_F(Docx, EditedParagraphsKeepWhatWeDontUnderstand)
{
    const CPath file = thesis();
    const DocumentPtr document = word.open(file);
    for (const StoryType story : {StoryType::MainText, StoryType::Footnotes, StoryType::ClosingNotes,
                                  StoryType::Comments, StoryType::Header}) {
        // Each paragraph is as it was read, but for having been edited: what it is written as is made anew.
        for (const ParagraphPtr& paragraph : document->StoryRanges()->Item(story)->Paragraphs()->Items()) {
            const RangePtr typed = paragraph->Range();
            const int start = typed->Start();
            typed->InsertBefore(L"x");
            // Narrows the range to the one character just inserted: with a start of 10 it covers
            // 10 to 11, and the deletion leaves the text as it was.
            typed->SetRange(start, start + 1);
            typed->Delete();
        }
    }
    word.save(document, out);
    Parts saved = partsOf(out);
    // Shows that the paragraphs really were written anew. If the bytes read had been copied, the
    // counts below would match without proving anything.
    EXPECT_TRUE(saved[kMain] != partsOf(file)[kMain]);
    // Indexing the map gives an empty text for a part that was lost, so its elements show up as
    // missing under the part's name.
    for (const auto& [name, bytes] : partsOf(file))
        EXPECT_EQ(elementsOf(saved[name]), elementsOf(bytes)) << name;
    EXPECT_TRUE(LibreOffice::Read(out) == LibreOffice::Read(file));
}

// Undo gives a paragraph back the markup that it was read from, with what of it we don't hold, and redo takes
// it away again.
TEST_F(Docx, UndoingAnEditGivesTheParagraphItsMarkupBack)
{
    // The names with the x prefix stand on paragraph properties, on run properties, on a run and
    // as an element beside the runs, so a loss at any of these levels changes the text compared.
    const std::string part =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\r\n"
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
        R"(xmlns:x="urn:example:other"><w:body>)"
        R"(<w:p><w:pPr><w:spacing w:after="120"/><x:keep x:how="always"/></w:pPr>)"
        R"(<w:r><w:rPr><w:i/><x:tint x:shade="40"/></w:rPr><w:t xml:space="preserve">Cited </w:t></w:r>)"
        R"(<w:r x:origin="9"><w:t>here</w:t></w:r><x:note>kept</x:note></w:p>)"
        R"(<w:p><w:pPr x:rule="2"><w:jc w:val="center"/></w:pPr><w:r><w:t>Next</w:t></w:r></w:p>)"
        R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>)";
    const DocumentPtr document = word.open(fileWith(part));
    // Opening alone must not alter the part, as the undone document is compared with this same
    // text later.
    ASSERT_EQ(SavedPart(document), part);

    const ApplicationPtr application = word.application();
    const RangePtr typed = RangeOf(document, L"here");
    // Without collapsing, the typing would replace "here" instead of following it. This typing is
    // the first step to undo.
    typed->Collapse(CollapseDirection::End);
    typed->Select();
    application->Selection()->TypeText(L" and there");
    // The italics, the field and the alignment up to the end of the record form one step under
    // this name. Two undos therefore lead back to the document as read: the first takes back the
    // record, the second the typing.
    application->StartCustomRecord(L"Format Citation");
    RangeOf(document, L"Cited")->Font()->SetItalic(false);
    document->Fields()
        ->Add(RangeOf(document, L"there"), FieldType::Addin, L"QUILLMARK {1}")
        ->Result()
        ->SetText(L"(Smith 2001)");
    RangeOf(document, L"Next")->ParagraphFormat()->SetAlignment(Alignment::Right);
    application->EndCustomRecord();
    const std::string edited = SavedPart(document);
    ASSERT_THAT(edited, HasSubstr("(Smith 2001)"));

    EXPECT_EQ(word.undo(document), L"Format Citation");
    word.undo(document);
    EXPECT_EQ(SavedPart(document), part);
    word.redo(document);
    word.redo(document);
    EXPECT_EQ(SavedPart(document), edited);
    word.undo(document);
    word.undo(document);
    // Checks the file as well after undo, redo and undo again, since the comparisons before it
    // look only at the part that SavedPart gives.
    word.save(document, out);
    EXPECT_EQ(partsOf(out)[kMain], part);
}

// Steps of edits that join, split and take away paragraphs, each with markup of its own that only what was
// read holds: every undo and redo leads back to the document as it was saved there.
TEST_F(Docx, UndoAndRedoGiveEachParagraphItsOwnMarkupBack)
{
    std::string part =
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
        R"(xmlns:x="urn:example:other"><w:body>)";
    for (int paragraph = 0; paragraph < 8; ++paragraph) {
        // The same number goes into the paragraph's properties, its run and its text, so markup
        // given back to the wrong paragraph can be told by its number.
        const std::string n = std::to_string(paragraph);
        part += "<w:p><w:pPr><x:keep x:n=\"" + n + "\"/></w:pPr><w:r x:n=\"" + n + "\"><w:t>Paragraph " + n +
                " of the text</w:t></w:r></w:p>";
    }
    part += "</w:body></w:document>";
    const DocumentPtr document = word.open(fileWith(part));
    // Entry k holds the part as it is after k steps, with entry 0 as it was read. Forty steps thus
    // need 41 entries, which is where the loop below ends.
    std::vector<std::string> saved{SavedPart(document)};
    ASSERT_EQ(saved.back(), part);

    // A fixed seed repeats the same edits on each run with the same standard library, so a failure
    // at a given step can be looked into.
    std::mt19937 random(7);
    // Gives a number from 0 to bound - 1, so the bound must be at least 1.
    const auto below = [&](int bound) { return std::uniform_int_distribution(0, bound - 1)(random); };
    while (saved.size() <= 40) {
        const auto revision = document->Revision();
        word.application()->StartCustomRecord(L"Edit");
        // One to three edits go into each record, so a single undo may have to restore several
        // paragraphs at once.
        for (int edits = 1 + below(3); edits > 0; --edits) {
            const RangePtr range = document->Content();
            // Lies below the end, so text is inserted at the latest in front of the document's
            // last character and never behind it.
            const int at = below(range->End());
            switch (below(4)) {
            case 0:
                range->SetRange(at, at);
                range->InsertAfter(L"ab");
                break;
            case 1:
                // Covers 1 to 12 characters. Where these include a paragraph mark, the deletion
                // joins two paragraphs that each have markup of their own.
                range->SetRange(at, at + 1 + below(12));
                range->Delete();
                break;
            case 2:
                range->SetRange(at, at);
                // A carriage return is the paragraph mark, so this splits the paragraph at that
                // place.
                range->InsertAfter(L"\r");
                break;
            default:
                range->SetRange(at, at);
                range->ParagraphFormat()->SetAlignment(below(2) ? Alignment::Right : Alignment::Center);
            }
        }
        word.application()->EndCustomRecord();
        // A state without a step of its own would put all later entries one place off from the
        // undo steps.
        if (document->Revision() != revision) // Else there is no step.
            saved.push_back(SavedPart(document));
    }
    // The document stands at entry 40 here. Undoing step 40 must give entry 39, and so on down to
    // entry 0; the redo loop then climbs from entry 1 back to 40.
    for (int step = 40; step > 0; --step) {
        word.undo(document);
        ASSERT_EQ(SavedPart(document), saved[step - 1]) << step;
    }
    for (int step = 1; step <= 40; ++step) {
        word.redo(document);
        ASSERT_EQ(SavedPart(document), saved[step]) << step;
    }
}

TEST_F(Docx, LibreOfficeShowsWhatWeWrite)
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save((folder / "p.png").qstring()));
    // The text gathers what is easily lost in XML: leading blanks, characters that need escaping,
    // one outside the basic plane, a footnote and a form feed. LibreOffice's reading shows the
    // form feed as the end of a paragraph.
    const DocumentPtr document =
        word.add(L"  <One> & \"two\" 😀 cited[^A note.]\fSee www.example.org\rpicture");
    // The field starts as a quotation so that it gets "(Smith 2000)" as its result. Its code is
    // then replaced, and only the result should show in the text read back. The new code holds
    // angle brackets and a line break, which must survive being written as XML.
    const FieldPtr field =
        document->Fields()->Add(RangeOf(document, L"cited"), FieldType::Quote, L"\"(Smith 2000)\"");
    field->Code()->SetText(L" ADDIN QM.CITE <Quillmark>\n</Quillmark>");
    field->SetData("bytes");
    RangeOf(document, L"Smith")->Font()->SetItalic(true);
    document->Hyperlinks()->Add(RangeOf(document, L"www.example.org"), L"http://www.example.org");
    document->Bookmarks()->Add(L"_QMREF_1", RangeOf(document, L"See"));
    document->Variables()->Add(L"QM.Layout")->SetValue(L"<x/>");
    RangeOf(document, L"picture")
        ->InlineShapes()
        ->AddPicture((folder / "p.png").wide())
        ->Range()
        ->InsertCaption(CaptionLabel::Figure);
    word.save(document, out);

    const CStyledString shown = LibreOffice::Read(out);
    EXPECT_EQ(shown.text(),
              L"  <One> & \"two\" 😀 (Smith 2000)[ A note.\r]\rSee www.example.org\rpicture\rFigure 1\r");
    // The picture, the bookmark and the link's address don't appear in the plain text, so they are
    // looked for in a flat conversion of the same file.
    EXPECT_THAT(LibreOffice::Convert(out, "fodt"),
                testing::AllOf(HasSubstr("<draw:image"), HasSubstr("_QMREF_1"),
                               HasSubstr("xlink:href=\"http://www.example.org")));
}

// A note made in front of others has the larger id, which the file mustn't show: some word processors take
// the notes in the order of their ids.
TEST_F(Docx, NotesMadeInFrontOfOthersAreWrittenInTheirOrder)
{
    DocumentPtr document = word.saveAndReopen(word.add(L"One[^First.] two[^Second.] three."), out);
    // Works from the back of the text to the front, so the notes are made in the reverse of the
    // order in which they stand. Inside the loop, word is the text to find and hides the fixture
    // of that name.
    for (const wchar_t* word : {L"three", L"two", L"One"}) {
        const RangePtr behind = RangeOf(document, word);
        // The end of the word lies in front of the reference that follows it, so each new note
        // comes before the one already there.
        behind->Collapse(CollapseDirection::End);
        const NotePtr note = document->Footnotes()->Add(behind);
        note->Range()->SetText(std::wstring(L"Before ") + word + L".");
    }
    word.save(document, out);
    const std::wstring shown =
        L"One[ Before One.\r][ First.\r] two[ Before two.\r][ Second.\r] three[ Before three.\r].\r";
    EXPECT_EQ(LibreOffice::Read(out).text(), shown);
    document = word.open(out);
    // Two notes were there and three were added. They are counted from 1 by their place in the
    // text, so the second is the old "First." and the fifth is the one made first in the loop.
    ASSERT_EQ(document->Footnotes()->Count(), 5);
    EXPECT_EQ(document->Footnotes()->Item(2)->Range()->Text(), L"First.");
    EXPECT_EQ(document->Footnotes()->Item(5)->Range()->Text(), L"Before three.");
}

TEST_F(Docx, AHyperlinkStaysOneElementUntilItsCodeChanges)
{
    const DocumentPtr document = word.addMarkup(
        R"(<w:p><w:hyperlink w:anchor="a" w:history="1"><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>)");
    // A hyperlink element is held as a field, with its target in the code and its text in the
    // result.
    const FieldPtr link = document->Fields()->Item(1);
    // Typing in the result keeps the element along with its w:history attribute, which the field's
    // code doesn't need. Once the code itself changes, the link is written as a field with a code
    // instead, and the element is gone.
    link->Result()->InsertAfter(L"ed");
    EXPECT_THAT(SavedPart(document), testing::ContainsRegex(R"(w:history="1">.*linked.*</w:hyperlink>)"));
    link->Code()->SetText(LR"( HYPERLINK \l "b" )");
    EXPECT_THAT(SavedPart(document), Not(HasSubstr("<w:hyperlink")));
    EXPECT_EQ(TextWithCodes(word.saveAndReopen(document, out)->Content()),
              L"{ HYPERLINK \\l \"b\" |linked}\r");
}

TEST_F(Docx, OddButReadableDocumentsOpenAndCanBeEdited)
{
    const std::string start =
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)";
    const auto inBody = [&](const std::string& body) {
        return start + "<w:body>" + body + "</w:body></w:document>";
    };
    // The byte order mark goes in front, and the bytes are taken as they lie in memory, so the
    // mark tells their order. The length is given as two bytes for each unit, since the zero bytes
    // within would otherwise end the text early.
    const QString wide =
        QString::fromStdString(inBody("<w:p><w:r><w:t>é</w:t></w:r></w:p>")).prepend(QChar::ByteOrderMark);
    // An empty body still yields one paragraph. The third case uses another prefix for the same
    // namespace, with "n:b" in its text, which must stay as it is. The fourth has a field end
    // without a beginning, a beginning without an end, a reference to a note that doesn't exist
    // and a bookmark left open, of which just the "a" remains as text.
    const std::pair<std::string, const wchar_t*> cases[] = {
        {start + "<w:body/></w:document>", L"x\r"},
        {std::string(reinterpret_cast<const char*>(wide.utf16()), 2 * wide.size()), L"xé\r"},
        {R"(<n:document xmlns:n="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><n:body>)"
         R"(<n:p><n:r><n:t>a n:b</n:t></n:r></n:p></n:body></n:document>)",
         L"xa n:b\r"},
        {inBody(R"(<w:p><w:r><w:fldChar w:fldCharType="end"/><w:fldChar w:fldCharType="begin"/><w:t>a</w:t>)"
                R"(<w:footnoteReference w:id="9"/></w:r><w:bookmarkStart w:id="1" w:name="open"/></w:p>)"),
         L"xa\r"},
        {inBody("<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>"), L"x\r\r"},
    };
    for (const auto& [part, text] : cases) {
        DocumentPtr document = word.open(fileWith(part));
        document->Content()->InsertBefore(L"x");
        // Reading the text from a second opening shows that what was made of the odd markup can
        // also be written and read again.
        document = word.saveAndReopen(document, out);
        EXPECT_EQ(document->Content()->Text(), text);
        // Frees both files before the next round, which writes them again under the same names.
        word.close(document);
    }
}

// Part names are the same in any case: of two entries of one name, the last one's bytes are the part's, which
// is saved once.
TEST_F(Docx, APartNamedTwiceInAnyCaseIsOnePart)
{
    const CPath made = fileWith(
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
        R"(<w:p><w:r><w:t>first</w:t></w:r></w:p></w:body></w:document>)");
    CZipWriter zip;
    // The original entries go in first, so the one added below in another case is the last of the
    // two.
    for (const auto& [name, bytes] : partsOf(made))
        zip.AddEntry(name, bytes);
    zip.AddEntry(
        "WORD/Document.xml",
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
        R"(<w:p><w:r><w:t>last</w:t></w:r></w:p></w:body></w:document>)");
    const CPath twice = folder.write("twice.docx", zip.SaveToBytes());

    DocumentPtr document = word.open(twice);
    EXPECT_EQ(document->Content()->Text(), L"last\r");
    document->Content()->InsertBefore(L"x");
    word.save(document, out);
    word.close(document);
    CZipReader saved;
    ASSERT_TRUE(saved.Open(out));
    const std::vector<std::string> names = saved.EntryNames();
    // Counts in the list of entries without regard to case, so the part may be saved under either
    // spelling, but only once.
    EXPECT_EQ(std::ranges::count_if(names,
                                    [](const std::string& name) {
                                        return QString::fromStdString(name).compare("word/document.xml",
                                                                                    Qt::CaseInsensitive) == 0;
                                    }),
              1);
}

TEST_F(Docx, ADocumentWithMacrosSavedUnderADocxNameLosesThem)
{
    const DocumentPtr blank = word.add();
    word.save(blank, folder / "made.docx");
    word.close(blank);
    Parts parts = partsOf(folder / "made.docx");
    // The main part's content type is what marks a package as one with macros, besides its
    // extension, so it is changed along with the parts that are added.
    const std::string macroType = "application/vnd.ms-word.document.macroEnabled.main+xml";
    std::string& types = parts["[Content_Types].xml"];
    types = std::regex_replace(types,
                               std::regex("application/vnd.openxmlformats-officedocument."
                                          "wordprocessingml.document.main\\+xml"),
                               macroType);
    types.insert(
        types.find("<Default"),
        R"(<Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/>)"
        R"(<Override PartName="/word/vbaData.xml" ContentType="application/vnd.ms-word.vbaData+xml"/>)");
    std::string& relationships = parts["word/_rels/document.xml.rels"];
    // The document's relationships lead to the macro project, and the project's own relationships
    // lead on to its data. Leaving out the project must therefore also leave out a part that only
    // it refers to.
    relationships.insert(
        relationships.find("</Relationships>"),
        R"(<Relationship Id="rId99" Type="http://schemas.microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/>)");
    // Any bytes will do, as the test looks only at whether the part is there.
    parts["word/vbaProject.bin"] = "macros";
    parts["word/_rels/vbaProject.bin.rels"] =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.microsoft.com/office/2006/relationships/wordVbaData" Target="vbaData.xml"/></Relationships>)";
    parts["word/vbaData.xml"] =
        "<wne:vbaSuppData xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\"/>";
    CZipWriter zip;
    for (const auto& [name, bytes] : parts)
        zip.AddEntry(name, bytes);
    const CPath macros = folder.write("macros.docm", zip.SaveToBytes());

    // The same source is saved under both extensions. The first round shows that the macros are
    // kept under .docm, so their absence from the .docx is due to the name and not to a general
    // loss.
    for (const CPath& saved : {folder / "kept.docm", out}) {
        DocumentPtr document = word.open(macros);
        document->Content()->InsertBefore(L"x");
        word.save(document, saved);
        word.close(document);
        const Parts written = partsOf(saved);
        const bool keeps = saved != out;
        EXPECT_EQ(written.contains("word/vbaProject.bin"), keeps);
        EXPECT_EQ(written.contains("word/vbaData.xml"), keeps);
        // No trace may stay in the content types or the relationships either, as they would speak
        // of parts that the package doesn't hold.
        EXPECT_EQ(written.at("[Content_Types].xml").find("macroEnabled") != std::string::npos, keeps);
        EXPECT_EQ(written.at("[Content_Types].xml").find("vbaProject") != std::string::npos, keeps);
        EXPECT_EQ(written.at("word/_rels/document.xml.rels").find("vbaProject") != std::string::npos, keeps);
    }
    EXPECT_THAT(LibreOffice::Read(out).text(), HasSubstr(L"x"));
}

TEST_F(Docx, ADamagedOrHostileFileGivesAClearError)
{
    // Tags nested 100,000 deep and never closed: a reader that called itself for each level could
    // run out of stack before it could report an error.
    std::string deep;
    for (int level = 0; level < 100'000; ++level)
        deep += "<a>";
    // The cases are markup that breaks off, a well-formed part with a foreign root, a document
    // type with an external entity, and the deep nesting. Each message must also name the file
    // that was opened.
    const std::pair<std::string, const char*> parts[] = {
        {"<w:document><w:body>", "“word/document.xml” is damaged"},
        {"<workbook/>", "not a .docx document"},
        {R"(<!DOCTYPE d [<!ENTITY e SYSTEM "file:///etc/passwd">]><w:document>&e;</w:document>)",
         "document type"},
        {deep, "is damaged"},
    };
    for (const auto& [part, message] : parts)
        EXPECT_THAT(failureOf([&] { word.open(fileWith(part)); }),
                    testing::AllOf(HasSubstr("“made.docx” could not be opened"), HasSubstr(message)));
    const std::string whole = ContentsOf(fileWith("<a/>"));
    // A zip file has its directory of entries at the end, so the first half of one can't be opened
    // as a package any more than plain text can.
    for (const std::string& bytes : {std::string("plain text"), whole.substr(0, whole.size() / 2)})
        EXPECT_THAT(failureOf([&] { word.open(folder.write("bad.docx", bytes)); }),
                    HasSubstr("not a .docx document"));
    EXPECT_THAT(failureOf([&] { word.open(folder / "none.docx"); }), HasSubstr("missing"));
    // No failed opening may leave a document behind in the application.
    EXPECT_EQ(word.application()->Documents()->Count(), 0);
}

// A field of 60 MB in a file of 66 KB took the program to 1.63 GB: a text past any that a document holds in
// one element is refused as it is read.
TEST_F(Docx, AFieldPastASaneLengthIsRefusedAsItIsRead)
{
    // Repeats one letter 62,914,560 times, which compresses to very little, so the size of the
    // file gives no hint of what it holds.
    const CPath file =
        fileWith(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/)"
                 R"(2006/main"><w:body><w:p><w:r><w:instrText> ADDIN QM.CITE )" +
                 std::string(60 << 20, 'x') + "</w:instrText></w:r></w:p></w:body></w:document>");
    // Created only once the file is written, so that the opening is what gets measured and not the
    // making of the file.
    const MemoryPeak peak;
    EXPECT_THAT(failureOf([&] { word.open(file); }), HasSubstr("Its content is too large."));
    // The part as it was read and made UTF-8.
    if (MemoryPeak::kShowsWhatIsHeld)
        EXPECT_LT(peak.rise(), std::uint64_t(256) << 20);
}

// A main part of 16 MB of empty paragraphs took the program to 2 GB, and the largest part read holds sixteen
// times as much: a document that would hold more than any is refused as its parts are read.
TEST_F(Docx, ADocumentOfMoreThanAnyHoldsIsRefusedAsItIsRead)
{
    // Four million paragraphs of six characters make 24 million bytes of markup, where each
    // element is tiny and only their number is too large.
    std::string paragraphs;
    for (int paragraph = 0; paragraph < 4'000'000; ++paragraph)
        paragraphs += "<w:p/>";
    // The exchange empties the variable, so this text isn't still held while the document is
    // opened and its memory measured.
    const CPath file = fileWith(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/)"
                                R"(2006/main"><w:body>)" +
                                std::exchange(paragraphs, {}) + "</w:body></w:document>");
    const MemoryPeak peak;
    EXPECT_THAT(failureOf([&] { word.open(file); }), HasSubstr("Its content is too large."));
    if (MemoryPeak::kShowsWhatIsHeld)
        EXPECT_LT(peak.rise(), std::uint64_t(1) << 30);
}

TEST_F(Docx, AFailedSaveChangesNothing)
{
    const DocumentPtr document = word.add(L"text");
    word.save(document, out);
    document->Content()->InsertBefore(L"more ");
    // The folders on this path don't exist, so there is nowhere to write to.
    EXPECT_THAT(failureOf([&] { word.save(document, folder / "no/such/folder.docx"); }),
                HasSubstr("could not be saved"));
    // A new document may not replace the file that the first one still has open.
    EXPECT_THAT(failureOf([&] { word.save(word.add(), out); }), HasSubstr("open in another window"));
    // The document must still count as changed and keep its old name, or closing it could lose
    // "more " without a question.
    EXPECT_FALSE(document->Saved());
    EXPECT_EQ(document->Name(), L"out.docx");
}

} // namespace

// A prefix is declared on the root where a tag uses it undeclared: in its name or an attribute's, not in the
// text between tags nor where the element declares it itself.
TEST(DocxPrefixes, AreDeclaredOnTheRootWhereATagUsesThemUndeclared)
{
    // Left without its closing bracket, so that the expected declarations can be put in after the
    // ones it has. They start with a blank for the same reason.
    const std::string root =
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
    const std::string wp =
        R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")";
    const std::string w14 = R"( xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml")";
    // Each body comes with the declarations that the root should gain. In the last one, wp:inline
    // declares its prefix for itself alone, so its sibling wp:anchor still needs it on the root,
    // followed by w14 for the attribute. In the fourth, the same names stand only in text and call
    // for nothing.
    const struct {
        std::string body, declared;
    } cases[] = {
        {"<w:p><w:r><w:t>plain</w:t></w:r></w:p>", ""},
        {"<w:p><w:r><w:drawing><wp:inline/></w:drawing></w:r></w:p>", wp},
        {R"(<w:p w14:paraId="1"><w:r><w:t>a</w:t></w:r></w:p>)", w14},
        {"<w:p><w:r><w:t>text of wp:inline and w14:x &lt;wp:x</w:t></w:r></w:p>", ""},
        {"<w:p><wp:inline" + wp + "><wp:extent/></wp:inline></w:p>", ""},
        {"<w:p><wp:inline" + wp + "/><wp:anchor/></w:p><w:p w14:paraId=\"2\"/>", wp + w14},
    };
    for (const auto& [body, declared] : cases) {
        std::string part =
            std::string(Writer::kXmlDeclaration) + root + "><w:body>" + body + "</w:body></w:document>";
        // Changes the text in place, so each case builds a part of its own.
        Writer::DeclareMissingPrefixes(part);
        EXPECT_EQ(part, std::string(Writer::kXmlDeclaration) + root + declared + "><w:body>" + body +
                            "</w:body></w:document>")
            << body;
    }
}
