/*
 * Exercises a Word-like object model the way an add-in drives it: through ranges, fields,
 * variables, notes, tables, styles and undo records. The usual path is to build a document from
 * text or markup, change it through the interface, and compare the result as text with field codes
 * spelled out, as saved markup, or after saving and reopening. Tests that reopen a document go on
 * with the returned pointer, since objects of the earlier one are then no longer valid. Undo tests
 * bracket changes between the start and end of a custom record and step back and forth with the
 * fixture's undo and redo, which give the step's name, or an empty string when no step is left.
 */
#include "support/AlertScript.h"
#include "support/TemporaryFolder.h"
#include "support/writer/WordFixture.h"

#include <QImage>
#include <gmock/gmock.h>

using namespace Word;

namespace {

// Googletest makes a new object of this class for each test, so the application, its documents and
// the folder are not shared between tests.
class ObjectModel : public testing::Test {
protected:
    // Collapses the very range it is given and hands it back, so a caller that still needs the
    // full extent must pass a duplicate or a range fetched anew.
    RangePtr endOf(RangePtr range)
    {
        range->Collapse(CollapseDirection::End);
        return range;
    }
    // Spans a field with its marks: one position before the code is the opening mark, one behind
    // the result the closing mark. It reshapes the range that Code() gave and therefore needs a
    // field that has a result.
    RangePtr wholeOf(const FieldPtr& field)
    {
        const RangePtr range = field->Code();
        range->SetRange(range->Start() - 1, field->Result()->End() + 1);
        return range;
    }
    // As the add-in makes one: born QUOTE, then given its code.
    FieldPtr cite(const RangePtr& range, std::wstring_view shown, std::wstring_view code = L" ADDIN C ")
    {
        // The quotation marks added here delimit the argument of QUOTE, so marks within the shown
        // text must come escaped: a \"b\" gives the result a "b". The result has to arise now,
        // because an ADDIN field computes none when updated; the update at the end must leave it
        // as it is.
        const FieldPtr field =
            range->Fields()->Add(range, FieldType::Quote, L"\"" + std::wstring(shown) + L"\"");
        field->Code()->Delete();
        field->Code()->SetText(code);
        field->Update();
        return field;
    }
    // Gives the code of the Error that the action throws, or a value-initialised code when it
    // throws nothing, so comparing with a real code also proves that the call failed. Exceptions
    // of other types pass through and fail the test.
    static ErrorCode failureOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const Error& error) {
            return error.code();
        }
        return {};
    }

    // Members are initialised in the order of declaration, and application is taken from word, so
    // word must stay in front of it.
    WordFixture word;
    ApplicationPtr application = word.application();
    TemporaryFolder folder;
};

// Reads as before, a1, a2, b1, b2 and after, each followed by \r, because the end of a cell counts
// as a paragraph mark in the text. The deletion cases below are cut from this string.
constexpr std::string_view kTable = "<w:p><w:r><w:t>before</w:t></w:r></w:p><w:tbl><w:tblPr/>"
                                    "<w:tr><w:tc><w:p><w:r><w:t>a1</w:t></w:r></w:p></"
                                    "w:tc><w:tc><w:p><w:r><w:t>a2</w:t></w:r></w:p></w:tc></w:tr>"
                                    "<w:tr><w:tc><w:p><w:r><w:t>b1</w:t></w:r></w:p></"
                                    "w:tc><w:tc><w:p><w:r><w:t>b2</w:t></w:r></w:p></w:tc></w:tr>"
                                    "</w:tbl><w:p><w:r><w:t>after</w:t></w:r></w:p>";

TEST_F(ObjectModel, AQuoteFieldBecomesAnAddinFieldAndKeepsItsResult)
{
    const DocumentPtr document = word.add(L"See 😀 now");
    const FieldPtr field = cite(endOf(RangeOf(document, L"😀")), LR"(a \"b\")");
    // The notation puts a field in braces, with a bar between its code and its result; a field
    // without a result has no bar. Text() in the next check gives the result alone.
    EXPECT_EQ(TextWithCodes(document->Content()), L"See 😀{ ADDIN C |a \"b\"} now\r");
    EXPECT_EQ(document->Content()->Text(), L"See 😀a \"b\" now\r");
    // Positions count the emoji as one: "See " takes 0 to 3, the emoji 4, the opening mark of the
    // field 5, so the code starts at 6.
    EXPECT_EQ(field->Code()->Start(), 6);
    EXPECT_EQ(field->Type(), FieldType::Addin);
    EXPECT_EQ(field->Kind(), FieldKind::Warm);
    EXPECT_EQ(field, document->Fields()->Item(1));

    // A field's revision tells whether the field itself changed. Text put in front moves the field
    // but must not count, whereas writing to its result must.
    const auto revision = field->Revision();
    document->Content()->InsertBefore(L"x");
    EXPECT_EQ(field->Revision(), revision);
    // Text written at the collapsed end of a result lands inside the field, a paragraph mark
    // included, and not behind it.
    endOf(field->Result())->SetText(L"!\r");
    EXPECT_EQ(field->Result()->Text(), L"a \"b\"!\r");
    EXPECT_NE(field->Revision(), revision);
}

TEST_F(ObjectModel, ABareAddinFieldGetsAResultOnlyWhenOneIsWritten)
{
    const DocumentPtr document = word.add();
    const FieldPtr field = document->Fields()->Add(endOf(document->Content()), FieldType::Addin);
    // Updating ADDIN must not invent an empty result. The field stays Cold until text is written,
    // which is also what first brings the separator between code and result.
    field->Update();
    EXPECT_EQ(TextWithCodes(document->Content()), L"{ ADDIN }\r");
    EXPECT_EQ(field->Kind(), FieldKind::Cold);
    field->Result()->SetText(L"text");
    EXPECT_EQ(TextWithCodes(document->Content()), L"{ ADDIN |text}\r");
}

TEST_F(ObjectModel, ACitationMovesIntoAHyperlinkWithItsNestedData)
{
    const DocumentPtr document = word.add(L"A  B");
    const FieldPtr citation = cite(endOf(RangeOf(document, L"A ")), L"[1]");
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    // The last byte is not valid UTF-8 either, so the data must travel through the file as bytes
    // and not as text.
    const std::string data("<Q\0\xFF", 4);
    document->Fields()->Add(endOf(citation->Code()), FieldType::Addin, L"D")->SetData(data);
    citation->Result()->Font()->SetSuperscript(true);

    const RangePtr whole = wholeOf(citation);
    // A duplicate is collapsed so that whole still spans the citation when it is copied further
    // down.
    const RangePtr start = whole->Duplicate();
    start->Collapse(CollapseDirection::Start);
    const FieldPtr link = start->Fields()->Add(start, FieldType::Hyperlink, LR"(\l "_R")");
    EXPECT_EQ(link->Result()->Style()->NameLocal(), L"Hyperlink");
    // Whatever result the link was born with goes first, then the citation is copied in with its
    // format, nested field and data. The original may be deleted only after that, as it is the
    // source of the copy.
    link->Result()->Delete();
    link->Result()->SetFormattedText(whole);
    citation->Delete();
    EXPECT_FALSE(application->IsObjectValid(citation));
    // A deleted field's object stays a usable pointer, but calls on it throw ObjectDeleted instead
    // of reaching into the document.
    EXPECT_EQ(failureOf([&] { citation->Code(); }), ErrorCode::ObjectDeleted);

    const DocumentPtr reopened = word.saveAndReopen(document, folder / "a.docx");
    EXPECT_EQ(TextWithCodes(reopened->Content()),
              L"A { HYPERLINK \\l \"_R\" |{ ADDIN C { ADDIN D }|[1]}} B\r");
    // Item 1 is the link, the outer field; the next in document order is the citation inside its
    // result, whose code in turn holds the ADDIN D field with the data.
    const FieldPtr copy = reopened->Fields()->Item(1)->Next();
    EXPECT_EQ(copy->Code()->Fields()->Item(1)->Data(), data);
    EXPECT_TRUE(copy->Result()->Font()->Superscript());
    // The link is found from within, by way of the citation's result, although it begins before
    // that range. Deleting it takes off the link alone: the text and the citation stay, and the
    // citation's object remains valid.
    const HyperlinkPtr around = copy->Result()->Hyperlinks()->Item(1);
    EXPECT_TRUE(wholeOf(copy)->InRange(around->Range()));
    around->Delete();
    EXPECT_EQ(TextWithCodes(reopened->Content()), L"A { ADDIN C { ADDIN D }|[1]} B\r");
    EXPECT_TRUE(application->IsObjectValid(copy));
}

TEST_F(ObjectModel, TypingGoesOnBehindAFieldThatReplacedTextAndNotInItsFormat)
{
    const DocumentPtr document = word.add(L"see {Smith}");
    // The selection is placed behind {Smith} before the field replaces that text. It must then end
    // up behind the field's closing mark, not within the superscript result, or " more" would
    // become part of the citation.
    endOf(document->Content())->Select();
    cite(RangeOf(document, L"{Smith}"), L"1")->Result()->Font()->SetSuperscript(true);
    application->Selection()->TypeText(L" more");
    EXPECT_EQ(TextWithCodes(document->Content()), L"see { ADDIN C |1} more\r");
    EXPECT_FALSE(RangeOf(document, L"more")->Font()->Superscript());
}

TEST_F(ObjectModel, FindTakesTheShortestMatchAndPassesOverCodes)
{
    const DocumentPtr document = word.add(L"x [[a]] [[b\rc]] [[open");
    cite(RangeOf(document, L"x"), L"r", L" ADDIN [[code]] ");
    RangeOf(document, L"]")->Font()->SetBold(true);
    const RangePtr range = document->Content();
    range->Collapse(CollapseDirection::Start);
    // The Find belongs to this range: a successful Execute moves the range onto the match.
    const FindPtr find = range->Find();
    find->SetText(LR"(\[\[(*)\]\])");
    find->SetMatchWildcards(true);
    std::vector<std::wstring> matches;
    // Collapsing to the end makes the next search begin behind the last match. From the first [[
    // the match ends at the nearest ]], so [[a]] and [[b\rc]] come out apart, the second across a
    // paragraph mark. [[open is never closed, and [[code]] stands in a field code, so neither is
    // found.
    for (; find->Execute(); range->Collapse(CollapseDirection::End))
        matches.push_back(range->Text());
    EXPECT_THAT(matches, testing::ElementsAre(L"[[a]]", L"[[b\rc]]"));
}

TEST_F(ObjectModel, RangesMoveByUnits)
{
    const DocumentPtr document = word.add(L"One two. Three four\r\r\rlast");
    RangePtr range = RangeOf(document, L"four");
    // "Three" starts at 9 and "four" at 15, hence -6. The range is left collapsed at 9, so moving
    // its end by one word gives "Three " with the trailing space.
    EXPECT_EQ(range->StartOf(Unit::Sentence), -6);
    EXPECT_EQ(range->MoveEnd(Unit::Word, 1), 1);
    EXPECT_EQ(range->Text(), L"Three ");
    // Movement stops at the start of the document and reports the units really moved: ". ", "two"
    // and "One " are three words, not the nine asked for.
    EXPECT_EQ(range->MoveStart(Unit::Word, -9), -3);
    EXPECT_EQ(range->Start(), 0);

    // The first paragraph takes 0 to 19, the two empty ones 20 and 21. Position 21 therefore
    // expands to the second empty paragraph, and moving the start back by one paragraph takes in
    // the first.
    range->SetRange(21, 21);
    EXPECT_EQ(range->Expand(Unit::Paragraph), 1);
    EXPECT_EQ(range->MoveStart(Unit::Paragraph, -1), -1);
    EXPECT_EQ(range->Text(), L"\r\r");
    EXPECT_EQ(range->Paragraphs()->Count(), 2);
    EXPECT_EQ(range->Next(Unit::Paragraph)->Text(), L"last\r");
    // Behind the last paragraph there is no next unit, and Next gives a null pointer rather than
    // an empty range.
    EXPECT_FALSE(range->Next(Unit::Paragraph)->Next(Unit::Paragraph));
    // A collapsed range cannot stand behind the last paragraph mark, so the end of the content is
    // the position just before it. Text inserted there joins the last paragraph.
    EXPECT_EQ(endOf(document->Content())->Start(), document->Content()->End() - 1);
}

TEST_F(ObjectModel, StylesAndFontsSurviveSaving)
{
    DocumentPtr document = word.add(L"one\rtwo\rthree");
    const StylePtr normal = document->Styles()->Item(BuiltinStyle::Normal);
    const StylePtr style = document->Styles()->Add(L"Our List");
    style->SetBaseStyle(normal);
    style->SetParagraphFormat(normal->ParagraphFormat());
    style->SetFont(normal->Font());
    style->Font()->SetName(L"Liberation Sans");
    style->ParagraphFormat()->SetLineSpacing(LinesToPoints(1.5));
    const RangePtr two = RangeOf(document, L"two\r");
    two->SetStyle(style);
    // A hanging indent: the first line starts at 36 - 36 = 0 and the others at 36. It is set on
    // the paragraph and not on the style.
    two->ParagraphFormat()->SetLeftIndent(36);
    two->ParagraphFormat()->SetFirstLineIndent(-36);
    // The duplicate is detached from the style, so small capitals set on it must not show up
    // there. Given to "tw", it differs from the style in the small capitals alone, and only these
    // become formatting of the text.
    const FontPtr font = style->Font()->Duplicate();
    font->SetSmallCaps(true);
    RangeOf(document, L"tw")->SetFont(font);
    EXPECT_FALSE(style->Font()->SmallCaps());
    style->Font()->SetSize(9); // What equals the style wasn't made manual formatting, so it follows.

    document = word.saveAndReopen(document, folder / "a.docx");
    const RangePtr start = RangeOf(document, L"tw");
    EXPECT_EQ(start->Style()->NameLocal(), L"Our List");
    EXPECT_EQ(start->Font()->Name(), L"Liberation Sans");
    EXPECT_EQ(start->Font()->Size(), 9);
    EXPECT_TRUE(start->Font()->SmallCaps());
    EXPECT_EQ(start->ParagraphFormat()->FirstLineIndent(), -36);
    EXPECT_EQ(PointsToLines(start->ParagraphFormat()->LineSpacing()), 1.5);
    EXPECT_EQ(RangeOf(document, L"three")->Style()->NameLocal(), L"Normal");
    EXPECT_EQ(failureOf([&] { document->Styles()->Item(L"None"); }), ErrorCode::NoSuchMember);
}

// Variables are undone and redone with the text that they came with, as the add-in's settings must be; the
// tracking of revisions, which the add-in switches off and on again, is no matter for undo.
TEST_F(ObjectModel, RecordsNestIntoOneUndoStepThatTakesVariablesBackWithTheText)
{
    DocumentPtr document = word.add(L"text");
    const FieldPtr field = cite(endOf(document->Content()), L"1");
    document->Variables()->Add(L"QM.Kept")->SetValue(L"before");
    // Holds what a file format could easily spoil: markup characters, a carriage return and a tab,
    // a character outside the basic plane, and text that looks like the Office escape for a
    // carriage return but must come back as written.
    const std::wstring value = L"<a>\r\t_x000D_ 😀</a>";
    application->StartCustomRecord(L"Outer");
    application->StartCustomRecord(L"Inner");
    // Unlinking leaves the result as plain text and drops the field. The undo must bring back the
    // same field object, so the pointer held here becomes valid again.
    field->Unlink();
    application->EndCustomRecord();
    document->Variables()->Add(L"QM.Layout")->SetValue(value);
    document->Variables()->Item(L"QM.Kept")->SetValue(L"after");
    document->SetTrackRevisions(true);
    document->Content()->InsertBefore(L"more ");
    // Ends the outer record, which has taken in the inner one: the undo below yields the name
    // Outer, and no step called Inner appears.
    application->EndCustomRecord();
    const std::uint64_t revision = document->Revision();

    EXPECT_EQ(word.undo(document), L"Outer");
    EXPECT_EQ(TextWithCodes(document->Content()), L"text{ ADDIN C |1}\r");
    EXPECT_TRUE(application->IsObjectValid(field));
    EXPECT_FALSE(document->Variables()->Exists(L"QM.Layout"));
    EXPECT_EQ(document->Variables()->Item(L"QM.Kept")->Value(), L"before");
    EXPECT_TRUE(document->TrackRevisions());
    EXPECT_EQ(word.redo(document), L"Outer");
    EXPECT_EQ(document->Variables()->Item(L"QM.Kept")->Value(), L"after");
    // The content equals that before the undo, yet the revision differs. A revision marks a change
    // and does not return to its old number, so code that compares revisions notices an undo and
    // redo.
    EXPECT_NE(document->Revision(), revision);

    // A change of a variable outside any step is undone by none, but an earlier step's undo gives back what
    // the variable held before that step.
    document->Variables()->Item(L"QM.Kept")->SetValue(L"later");
    EXPECT_EQ(word.undo(document), L"Outer");
    EXPECT_EQ(document->Variables()->Item(L"QM.Kept")->Value(), L"before");
    EXPECT_EQ(word.redo(document), L"Outer");
    // The redo gives "later", the value that the undo displaced, and not "after", which the step
    // itself had written.
    EXPECT_EQ(document->Variables()->Item(L"QM.Kept")->Value(), L"later");

    document = word.saveAndReopen(document, folder / "a.docx");
    EXPECT_FALSE(application->IsObjectValid(field));
    EXPECT_EQ(document->Variables()->Item(L"QM.Layout")->Value(), value);
    // Names of variables are told apart by case.
    EXPECT_FALSE(document->Variables()->Exists(L"qm.layout"));
    EXPECT_TRUE(document->TrackRevisions());
}

// What a step keeps of a field's data or a text that changed in part, or moved as a chunk of data does, gives
// back every byte of it, however the step changed it.
TEST_F(ObjectModel, UndoAndRedoGiveBackDataAndTextThatChangedInPart)
{
    const std::wstring text(300, L'x');
    const DocumentPtr document = word.add(text + L"\rB");
    const FieldPtr field = document->Fields()->Add(RangeOf(document, L"B"), FieldType::Addin, L"D");
    std::string data;
    // The running numbers make each stretch of the data different, so a piece restored at the
    // wrong offset would show in the comparison.
    for (int line = 0; data.size() < 20'000; ++line)
        data += "<line number=\"" + std::to_string(line) + "\"/>";
    field->SetData(data);
    // Leaves out the paragraph mark. Replacing it too would join this paragraph with the next one,
    // which holds the field.
    const auto firstParagraph = [&] {
        const RangePtr range = document->Content()->Paragraphs()->First()->Range();
        range->SetRange(range->Start(), range->End() - 1);
        return range;
    };
    const auto shown = [&] { return std::pair(field->Data(), firstParagraph()->Text()); };
    // Each change is cut from the original data and text, but is applied on top of the one before.
    // Together they cover something added in front, something inserted in the middle with the tail
    // cut off, bytes lost in front with a zero byte added at the end, and the return to the start.
    const std::pair<std::string, std::wstring> changes[] = {
        {"<changed/>" + data, text.substr(0, 150) + L"y" + text.substr(150)},
        {data.substr(0, 5'000) + "<more/>" + data.substr(5'000, 10'000), text.substr(10)},
        {data.substr(7) + std::string(1, '\0'), L"z" + text + L"z"},
        {data, text}};
    // Holds the state before the first step and after each one, five for four steps. Undoing step
    // 4 must give points[3], and redoing it points[4].
    std::vector points{shown()};
    for (const auto& [newData, newText] : changes) {
        application->StartCustomRecord(L"Change");
        field->SetData(newData);
        firstParagraph()->SetText(newText);
        application->EndCustomRecord();
        points.push_back(shown());
    }
    for (std::size_t point = points.size() - 1; point > 0; --point) {
        EXPECT_EQ(word.undo(document), L"Change");
        EXPECT_EQ(shown(), points[point - 1]) << point;
    }
    for (std::size_t point = 1; point < points.size(); ++point) {
        EXPECT_EQ(word.redo(document), L"Change");
        EXPECT_EQ(shown(), points[point]) << point;
    }
}

// A step keeps the variables that it changed, by name, and not the others, which can hold a whole list; steps
// are kept as far as memory allows beside their number, the oldest going first.
TEST_F(ObjectModel, StepsKeepOnlyTheVariablesThatTheyChangedAndAsManyAsMemoryAllows)
{
    DocumentPtr document = word.add(L"text");
    const VariablesPtr variables = document->Variables();
    variables->Add(L"QM.First")->SetValue(L"first");
    // About a million characters. If each of the 400 steps below kept a copy, they could not all
    // stay within a modest limit of memory, so undoing all of them shows that the unchanged list
    // is left out.
    const std::wstring list(std::size_t(1) << 20, L'x');
    variables->Add(L"QM.List")->SetValue(list);
    variables->Add(L"QM.Count");
    constexpr int kSteps = 400;
    for (int step = 1; step <= kSteps; ++step) {
        application->StartCustomRecord(L"Count");
        variables->Item(L"QM.Count")->SetValue(std::to_wstring(step));
        document->Content()->InsertAfter(L" " + std::to_wstring(step));
        application->EndCustomRecord();
    }
    // Outside any step, and in front of those that the steps changed.
    variables->Item(L"QM.First")->Delete();
    for (int step = kSteps; step > 0; --step)
        ASSERT_EQ(word.undo(document), L"Count") << step;
    EXPECT_EQ(document->Content()->Text(), L"text\r");
    // The variable was added without a value before the first step, so undoing that step gives
    // back the empty one.
    EXPECT_EQ(variables->Item(L"QM.Count")->Value(), L"");
    EXPECT_EQ(variables->Item(L"QM.List")->Value(), list);
    // It was deleted outside any step, so undoing the steps must not bring it back. As it stood
    // before the others, its removal also shows that steps find their variables by name and not by
    // place.
    EXPECT_FALSE(variables->Exists(L"QM.First"));
    EXPECT_EQ(word.redo(document), L"Count");
    EXPECT_EQ(variables->Item(L"QM.Count")->Value(), L"1");

    constexpr int kLists = 40;
    // Two million characters, with a letter of its own for each step, so that a list restored from
    // the wrong step is noticed.
    const auto listOf = [](int step) { return std::wstring(std::size_t(2) << 20, wchar_t(L'a' + step)); };
    for (int step = 0; step < kLists; ++step) {
        application->StartCustomRecord(L"List");
        variables->Item(L"QM.List")->SetValue(listOf(step));
        application->EndCustomRecord();
    }
    int undone = 0;
    // With 40 lists the last step wrote list 39, so the first undo must show list 38, the second
    // 37, and so on. The loop ends when undo returns an empty name.
    while (!word.undo(document).empty())
        EXPECT_EQ(variables->Item(L"QM.List")->Value(), listOf(kLists - 2 - undone++));
    // More than four steps must survive, but fewer than 39, since the oldest are dropped for
    // memory. Redoing then has to take as many steps as were undone, which brings the count back
    // to 0.
    EXPECT_GT(undone, 4);
    EXPECT_LT(undone, kLists - 1);
    while (!word.redo(document).empty())
        --undone;
    EXPECT_EQ(undone, 0);
    EXPECT_EQ(variables->Item(L"QM.List")->Value(), listOf(kLists - 1));
}

// Undo and redo that lead back to the document as it was saved, its variables too, leave it saved; a step
// that changed variables alone is one.
TEST_F(ObjectModel, UndoingBackToWhatWasSavedLeavesTheDocumentSaved)
{
    DocumentPtr document = word.saveAndReopen(word.add(L"one two"), folder / "a.docx");
    const auto record = [&](const std::function<void()>& change) {
        application->StartCustomRecord(L"Change");
        change();
        application->EndCustomRecord();
    };
    record([&] { document->Variables()->Add(L"QM.Mark")->SetValue(L"1"); });
    EXPECT_FALSE(document->Saved());
    // The undo has to make the document saved again although its revision moves on, so being saved
    // cannot be judged by the revision alone.
    const std::uint64_t revision = document->Revision();
    EXPECT_EQ(word.undo(document), L"Change");
    EXPECT_NE(document->Revision(), revision);
    EXPECT_TRUE(document->Saved());
    EXPECT_EQ(word.redo(document), L"Change");
    EXPECT_FALSE(document->Saved());

    record([&] { RangeOf(document, L"two")->SetText(L"three"); });
    // The saved state now lies between the second and the third step. One undo from the third
    // reaches it, a second goes past it to an unsaved state, and the redos pass through it in the
    // other direction.
    document->Save();
    record([&] {
        RangeOf(document, L"three")->SetText(L"four");
        document->Variables()->Item(L"QM.Mark")->Delete();
    });
    EXPECT_FALSE(document->Saved());
    word.undo(document);
    EXPECT_TRUE(document->Saved());
    word.undo(document);
    EXPECT_FALSE(document->Saved());
    word.redo(document);
    EXPECT_TRUE(document->Saved());
    word.redo(document);
    EXPECT_FALSE(document->Saved());

    // Saved in the middle of a step, it is what no undo leads back to.
    application->StartCustomRecord(L"Change");
    document->Content()->InsertAfter(L" five");
    document->Save();
    // The file holds " five" without " six". Undo takes both away at once, so neither side of this
    // step equals the file.
    document->Content()->InsertAfter(L" six");
    application->EndCustomRecord();
    word.undo(document);
    EXPECT_FALSE(document->Saved());
}

// A step that changed nothing, as an Update that finds the bibliography as it was, is taken back and made
// again without making a saved document unsaved; a step that changed something is made again so.
TEST_F(ObjectModel, UndoingAndRedoingARecordThatChangedNothingLeavesASavedDocumentSaved)
{
    DocumentPtr document = word.saveAndReopen(word.add(L"one two"), folder / "a.docx");
    const auto record = [&](const wchar_t* text) {
        application->StartCustomRecord(L"Rewrite");
        // Deleting "two" and adding it again at the end gives "one two" once more, a step with
        // changes inside but none on the whole. It needs "two" in the text, so after a record of
        // "three" no other can follow until that one is undone.
        RangeOf(document, L"two")->Delete();
        document->Content()->InsertAfter(text);
        application->EndCustomRecord();
    };
    record(L"two");
    ASSERT_TRUE(document->Saved());
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(word.undo(document), L"Rewrite");
        EXPECT_TRUE(document->Saved());
        EXPECT_EQ(word.redo(document), L"Rewrite");
        EXPECT_TRUE(document->Saved());
    }
    record(L"three");
    EXPECT_FALSE(document->Saved());
    word.undo(document);
    EXPECT_TRUE(document->Saved());
    // Both states below the step with "three" equal the file: the one after the empty step and the
    // one before it. Two redos are needed to get back to the unsaved text.
    word.undo(document);
    EXPECT_TRUE(document->Saved());
    word.redo(document);
    word.redo(document);
    EXPECT_FALSE(document->Saved());
}

// Of the ways back to what was saved that steps changing nothing leave, those that undo and redo still take
// stay, after a new step in place of undone ones and after more steps than can be undone.
TEST_F(ObjectModel, StepsThatChangedNothingKeepEveryWayBackToWhatWasSavedThatUndoStillTakes)
{
    DocumentPtr document = word.saveAndReopen(word.add(L"one two"), folder / "a.docx");
    const auto record = [&](const wchar_t* text) {
        application->StartCustomRecord(L"Rewrite");
        RangeOf(document, L"two")->Delete();
        document->Content()->InsertAfter(text);
        application->EndCustomRecord();
    };
    // Goes back the given number of steps and forward again, and wants the document saved at each
    // stop. On success it ends where it began, so the caller's position among the steps is kept;
    // at the first failure it stops on the way.
    const auto savedAlongTheSteps = [&](int steps) {
        for (int step = 0; step < steps; ++step)
            if (word.undo(document) != L"Rewrite" || !document->Saved())
                return false;
        for (int step = 0; step < steps; ++step)
            if (word.redo(document) != L"Rewrite" || !document->Saved())
                return false;
        return true;
    };
    record(L"two");
    record(L"two");
    // The next record replaces the undone step. The ways back that lie before it must outlive
    // that.
    word.undo(document);
    record(L"two");
    EXPECT_TRUE(savedAlongTheSteps(2));

    // More steps than undo keeps, so the step next to the original save is dropped. The saved
    // state must still be known at the later steps that equal it.
    for (int step = 0; step < 1100; ++step)
        record(L"two");
    record(L"three");
    EXPECT_FALSE(document->Saved());
    word.undo(document);
    // With the undo of "three" just before, this makes 1000 steps taken back in a row.
    EXPECT_TRUE(savedAlongTheSteps(999));
    word.redo(document);
    EXPECT_FALSE(document->Saved());
}

// A document saved within a step and changed after it is no longer saved.
TEST_F(ObjectModel, ADocumentSavedWithinARecordAndChangedAfterIsUnsaved)
{
    DocumentPtr document = word.saveAndReopen(word.add(L"one two"), folder / "a.docx");
    application->StartCustomRecord(L"Rewrite");
    document->Content()->InsertAfter(L" three");
    document->Save();
    document->Content()->InsertAfter(L" four");
    // Ending the record must not take the text at its end for the saved one, as " four" came after
    // the save.
    application->EndCustomRecord();
    EXPECT_FALSE(document->Saved());
}

TEST_F(ObjectModel, NotesFollowTheirReferences)
{
    // The \f is a section break, so the second note's reference stands in section 2, and the
    // note's range reports the section of its reference.
    DocumentPtr document = word.add(L"a[^first] b\fc[^second]");
    EXPECT_EQ(document->Sections()->Count(), 2);
    EXPECT_EQ(document->Footnotes()->Item(2)->Range()->Sections()->First()->Index(), 2);
    EXPECT_FALSE(document->StoryRanges()->Exists(StoryType::ClosingNotes));

    const RangePtr start = document->Content();
    start->Collapse(CollapseDirection::Start);
    // Copying a reference copies its note. The order is then second (the copy), first, second, so
    // the next line, with item 2, deletes the note "first", and item 1 is the copy that gets the
    // added paragraph.
    start->SetFormattedText(document->Footnotes()->Item(2)->Reference());
    document->Footnotes()->Item(2)->Reference()->Delete();
    document->Footnotes()->Item(1)->Range()->InsertAfter(L"\rcopy");
    document = word.saveAndReopen(document, folder / "a.docx");
    EXPECT_EQ(document->StoryRanges()->Item(StoryType::Footnotes)->Text(), L"\2 second\rcopy\r\2 second\r");
    EXPECT_EQ(document->Footnotes()->Item(1)->Range()->Text(), L"second\rcopy");
    EXPECT_EQ(document->Sections()->Item(2)->Range()->Text(), L"c\2\r");

    // Emptying the story of the notes does not remove them, since a note lives as long as its
    // reference in the main text. Deleting that text takes the notes and their story with it, and
    // a single undo restores both.
    document->StoryRanges()->Item(StoryType::Footnotes)->Delete();
    EXPECT_EQ(document->Footnotes()->Count(), 2);
    document->Content()->Delete();
    EXPECT_FALSE(document->StoryRanges()->Exists(StoryType::Footnotes));
    word.undo(document);
    EXPECT_EQ(document->Footnotes()->Count(), 2);
}

TEST_F(ObjectModel, DeletingLeavesTablesWhole)
{
    const struct {
        const wchar_t *deleted, *left;
        int rows;
    } cases[] = {
        {L"1\ra", L"before\ra\r2\rb1\rb2\rafter\r", 2}, {L"fore\ra", L"be\r1\ra2\rb1\rb2\rafter\r", 2},
        {L"a1\ra2\r", L"before\rb1\rb2\rafter\r", 1},   {L"2\rb1\rb2\raf", L"before\ra1\ra\rter\r", 1},
        {L"fore\ra1\ra2\rb1\rb2\raf", L"beter\r", 0},
    };
    for (const auto& [deleted, left, rows] : cases) {
        const DocumentPtr document = word.addMarkup(kTable);
        RangeOf(document, deleted)->Delete();
        EXPECT_EQ(document->Content()->Text(), left);
        const QByteArray saved = QByteArray::fromStdString(SavedPart(document));
        EXPECT_EQ(saved.count("<w:tr>"), rows);
        // Each remaining row must still have both its cells: two rows give four, one gives two.
        EXPECT_EQ(saved.count("<w:tc>"), 2 * rows);
    }
    const DocumentPtr document = word.addMarkup(kTable);
    EXPECT_TRUE(RangeOf(document, L"b2")->Information(Information::WithInTable));
    EXPECT_EQ(RangeOf(document, L"2")->CellRange()->Text(), L"a2\r");
    // Pasting a table into the middle of a paragraph splits it: "aft" stays outside in front, and
    // the new table stands apart from the old one instead of being merged with it.
    endOf(RangeOf(document, L"aft"))->SetFormattedText(RangeOf(document, L"a1\ra2\rb1\rb2\r"));
    EXPECT_FALSE(RangeOf(document, L"aft")->Information(Information::WithInTable));
    EXPECT_EQ(QByteArray::fromStdString(SavedPart(document)).count("<w:tbl>"), 2);
}

TEST_F(ObjectModel, CaptionsAndReferencesRenumber)
{
    QImage image(96, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save((folder / "p.bmp").qstring()));
    DocumentPtr document = word.add(L"one\rtwo\rend");
    const auto addFigure = [&](const RangePtr& where, const CPath& file) {
        const FieldPtr figure = cite(where, L".", L" ADDIN F ");
        // The dot was only there to give the field a result. A paragraph mark takes its place, so
        // the picture gets a paragraph inside the field for the caption to follow.
        figure->Result()->SetText(L"\r");
        const RangePtr mark = endOf(figure->Result()->InlineShapes()->AddPicture(file.wide())->Range());
        // The range is stretched over the paragraph mark behind the picture, so the caption is
        // inserted behind the picture's paragraph and still within the field.
        mark->MoveEnd(Unit::Character, 1);
        mark->InsertCaption(CaptionLabel::Figure);
        return figure;
    };
    const FieldPtr later = addFigure(endOf(RangeOf(document, L"two\r")), folder / "p.bmp");
    // The reference goes in front of the figure that it names, and so becomes the first field of
    // the document.
    endOf(RangeOf(document, L"two"))->Select();
    application->Selection()->InsertCrossReference(CaptionLabel::Figure, 1);
    const FieldPtr reference = document->Fields()->Item(1);
    EXPECT_EQ(reference->Result()->Text(), L"Figure 1");

    const BookmarksPtr bookmarks = later->Result()->Fields()->Last()->Result()->Bookmarks();
    EXPECT_EQ(bookmarks->Count(), 0);
    // The cross-reference has marked the caption with a hidden bookmark. This collection counts it
    // only after being told to show hidden ones, while the document's own finds it by name without
    // that.
    bookmarks->SetShowHidden(true);
    EXPECT_TRUE(document->Bookmarks()->Exists(bookmarks->Item(1)->Name()));
    EXPECT_TRUE(bookmarks->Item(1)->Range()->InRange(later->Result()));

    // Put in front of the other figure, this one takes number 1 and pushes the other to 2, which
    // the reference shows after its update. As the file holds no picture, the shape is backed by a
    // LINK field.
    const FieldPtr earlier =
        addFigure(endOf(RangeOf(document, L"one\r")), folder.write("sheet.xls", "no picture"));
    EXPECT_EQ(earlier->Result()->InlineShapes()->Item(1)->Field()->Type(), FieldType::Link);
    reference->Update();
    document->TablesOfFigures()->Add(endOf(document->Content()));
    document = word.saveAndReopen(document, folder / "a.docx");
    EXPECT_EQ(document->Content()->Text(),
              L"one\r\1\rFigure 1\rtwoFigure 2\r\1\rFigure 2\rendFigure 1\rFigure 2\r\r");
    EXPECT_EQ(document->Content()->InlineShapes()->Count(), 2);
    EXPECT_EQ(RangeOf(document, L"Figure 1")->Style()->NameLocal(), L"Caption");
}

TEST_F(ObjectModel, UpdatingLeavesAloneWhatItCannotCompute)
{
    const DocumentPtr document = word.addMarkup(
        R"(<w:p><w:bookmarkStart w:id="1" w:name="h"/><w:r><w:t>Heading</w:t></w:r><w:bookmarkEnd w:id="1"/>)"
        R"(<w:fldSimple w:instr=" REF h \r "><w:r><w:t> 2.1</w:t></w:r></w:fldSimple>)"
        R"(<w:fldSimple w:instr=" REF gone "><w:r><w:t> old</w:t></w:r></w:fldSimple>)"
        R"(<w:fldSimple w:instr=" SEQ Figure \s 1 "><w:r><w:t> 7</w:t></w:r></w:fldSimple></w:p>)");
    // None of the three can be worked out: \r asks for the paragraph number of the bookmark, the
    // second bookmark does not exist, and \s ties the count to headings. Each must keep the result
    // stored in the markup instead of an error or a blank.
    for (const FieldPtr& field : document->Fields()->Items())
        field->Update();
    EXPECT_EQ(document->Content()->Text(), L"Heading 2.1 old 7\r");
}

TEST_F(ObjectModel, OtherStoriesAndContentControlsAreKnown)
{
    const std::string frame = "<w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent>";
    // A text box is stored twice, once as the preferred form and once as the fallback for programs
    // that lack it. The model must show it as one story.
    const DocumentPtr document = word.addMarkup(
        "<w:p><w:r><mc:AlternateContent><mc:Choice>" + frame + "</mc:Choice><mc:Fallback>" + frame +
            "</mc:Fallback></mc:AlternateContent></w:r><w:sdt><w:sdtPr><w:citation/></w:sdtPr><w:sdtContent>"
            "<w:r><w:t>theirs</w:t></w:r></w:sdtContent></w:sdt></w:p>",
        {{"comments", R"(<w:comment w:id="0"><w:p><w:r><w:t>remark</w:t></w:r></w:p></w:comment>)"},
         {"header", "<w:p><w:r><w:t>top</w:t></w:r></w:p>"}});
    EXPECT_TRUE(RangeOf(document, L"eir")->Information(Information::InCitation));
    // The content also takes in the anchor of the text box, which lies outside the citation
    // control, so the range as a whole is not in a citation.
    EXPECT_FALSE(document->Content()->Information(Information::InCitation));
    RangeOf(document, L"remark", StoryType::Comments)->Select();
    EXPECT_EQ(application->Selection()->Range()->StoryType(), StoryType::Comments);
    EXPECT_EQ(document->StoryRanges()->Item(StoryType::Header)->Text(), L"top\r");

    const RangePtr boxed = RangeOf(document, L"boxed", StoryType::TextFrame);
    EXPECT_FALSE(boxed->NextStoryRange());
    boxed->SetText(L"changed");
    // The new text has to reach both stored forms, or programs would show different text depending
    // on which form they read.
    EXPECT_EQ(QByteArray::fromStdString(SavedPart(document)).count("changed"), 2);
    // The \1 stands for the anchor of the text box; deleting it takes the box and its story away.
    RangeOf(document, L"\1")->Delete();
    EXPECT_FALSE(document->StoryRanges()->Exists(StoryType::TextFrame));
}

TEST_F(ObjectModel, AProtectedOrReadOnlyDocumentIsNotChanged)
{
    const DocumentPtr locked = word.addMarkup(
        "<w:p/>", {{"settings", R"(<w:documentProtection w:edit="forms" w:enforcement="1"/>)"}});
    EXPECT_EQ(locked->ProtectionType(), ProtectionType::FormFieldsOnly);
    const DocumentPtr saved = word.add(L"text");
    word.save(saved, folder / "a.docx");
    word.close(saved);
    // The file loses its write permission while the document is closed, so the read-only state has
    // to be found on opening.
    QFile::setPermissions((folder / "a.docx").qstring(), QFile::ReadOwner);
    const DocumentPtr readOnly = word.open(folder / "a.docx");
    EXPECT_TRUE(readOnly->ReadOnly());
    for (const DocumentPtr& document : {locked, readOnly})
        EXPECT_EQ(failureOf([&] { document->Content()->SetText(L"x"); }), ErrorCode::NotEditable);
}

TEST_F(ObjectModel, SavingAsksBeforeWritingOverWhatAnotherProgramSavedMeanwhile)
{
    const auto bytesOf = [](const CPath& file) {
        QFile opened(file.qstring());
        return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
    };
    const DocumentPtr ours = word.add(L"ours");
    word.save(ours, folder / "a.docx");
    const DocumentPtr theirs = word.add(L"theirs, saved by another word processor");
    word.save(theirs, folder / "b.docx");
    // QFile::copy does not replace an existing file, so the old one must go first. Afterwards the
    // path holds a file that the open document did not write.
    ASSERT_TRUE(QFile::remove((folder / "a.docx").qstring()));
    ASSERT_TRUE(QFile::copy((folder / "b.docx").qstring(), (folder / "a.docx").qstring()));
    ours->Content()->InsertAfter(L" and more");

    AlertScript alerts;
    alerts.answer(L"Cancel");
    // Cancelling must leave everything as it was: Save reports false, the other file keeps its
    // bytes, and the document still counts as changed.
    EXPECT_FALSE(ours->Save());
    EXPECT_THAT(alerts.takeTexts(), testing::ElementsAre(testing::HasSubstr(L"another program")));
    EXPECT_EQ(bytesOf(folder / "a.docx"), bytesOf(folder / "b.docx"));
    EXPECT_FALSE(ours->Saved());

    alerts.answer(L"Replace");
    EXPECT_TRUE(ours->Save());
    EXPECT_NE(bytesOf(folder / "a.docx"), bytesOf(folder / "b.docx"));
    ours->Content()->InsertAfter(L".");
    EXPECT_TRUE(ours->Save());
    // Taking the texts has emptied the list, so the one left is from the Replace answer. The last
    // Save asked nothing, because the file on disk was again the document's own.
    EXPECT_THAT(alerts.takeTexts(), testing::SizeIs(1));
}

TEST_F(ObjectModel, DocumentsAreCopiedLiveOrFromTheirFile)
{
    const DocumentPtr source = word.add(L"saved[^note]");
    source->Content()->SetStyle(source->Styles()->Add(L"Own"));
    word.save(source, folder / "a.docx");
    // Added after the save, so it exists in the open document but not in its file. That tells the
    // two ways of copying apart: AddCopy must include it, and inserting the file must not.
    cite(endOf(source->Content()), L"1");
    int changes = 0;
    application->SetDocumentChangeHandler([&] { ++changes; });

    const DocumentPtr copy = application->Documents()->AddCopy(source);
    EXPECT_EQ(application->ActiveDocument(), copy);
    EXPECT_EQ(copy->Path(), L"");
    EXPECT_EQ(TextWithCodes(copy->Content()), TextWithCodes(source->Content()));

    const DocumentPtr filled = application->Documents()->Add();
    filled->CopyStylesFromTemplate(source->FullName());
    application->Selection()->InsertFile(source->FullName());
    // The inserted paragraph brings its own mark and stands before the one that the new document
    // already had, hence two \r at the end.
    EXPECT_EQ(filled->Content()->Text(), L"saved\2\r\r");
    EXPECT_EQ(filled->Footnotes()->Item(1)->Range()->Text(), L"note");
    EXPECT_EQ(filled->Content()->Style()->NameLocal(), L"Own");
    EXPECT_EQ(application->Documents()->Item(L"a.docx"), source);
    // The handler's call is expected once events have been processed, and only one call for all
    // that happened since it was set.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
}

TEST_F(ObjectModel, KeyBindingsLastOnceTheTemplateIsSaved)
{
    const int key = BuildKeyCode('A', kKeyControl | kKeyShift);
    EXPECT_EQ(application->KeyString(key), L"Ctrl+Shift+A");
    application->KeyBindings()->Add(L"QMHelp", key)->Rebind(L"QMFindCitations");
    // A cleared binding must not be stored, which is why only one is counted below.
    application->KeyBindings()->Add(L"QMHelp", 0x70)->Clear();
    application->NormalTemplate()->Save();
    // Built after the template was saved, so it starts as a later session would, with the bindings
    // from the template. The first key must then carry the command from Rebind and not the one
    // that it was added with.
    const WordFixture later;
    EXPECT_EQ(later.application()->KeyBindings()->Count(), 1);
    EXPECT_EQ(later.application()->FindKey(key)->Command(), L"QMFindCitations");
}

} // namespace
