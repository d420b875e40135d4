// Stepping, typing and saving in Quick Edit, in the real library window of 100,000 references (or
// QM_BENCH_REFERENCES), and showing a field of one word far longer than a line. Each figure includes
// painting.

#include "desktop/app/Features.h"
#include "desktop/app/QMApplicationDelegate.h"
#include "desktop/editor/table/QMRefAutoCompleteText.h"
#include "desktop/editor/table/QMRefItemTable.h"
#include "desktop/shell/documents/QMDocumentController.h"
#include "desktop/shell/editing/IReferenceEditors.h"
#include "desktop/shell/library/ILibraryWindow.h"
#include "desktop/shell/windows/AppWindow.h"
#include "foundation/failure/StatusError.h"
#include "foundation/text/QtText.h"
#include "foundation/text/Utf8.h"
#include "gateway/Accessors.h"
#include "gateway/RecordExchange.h"
#include "services/IDatabaseService.h"
#include "services/ITermLists.h"
#include "support/Bench.h"
#include "support/SampleData.h"
#include "widgets/Look.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// Builds a library and its term list on disk, launches the application on that file and times its
// window as steps, keystrokes and saves reach it. Each timed action ends with ServeEvents, so the
// work it queues counts in its figure. The measurements share one window and depend on their
// order: the typing goes into the reference that the stepping left showing, and the Quick Edit
// pane is hidden for two figures and shown again for the last ones.
const int kRecords = Bench::references();
constexpr int kTerms = 100'000;
constexpr int kFieldLength = 60'000;
constexpr int kRuns = 41;
constexpr double kStepMs = 30;
constexpr double kKeystrokeMs = 16;
// One word, as a URL that carries a whole document in its query.
constexpr int kLongWord = 2'000'000;

// The number at the end keeps the terms distinct whatever the words are. Index 1000 gives words 49
// and 3, as 1000 = 3 * 317 + 49, then "1000".
std::wstring sampleTerm(int index)
{
    constexpr int words = 317;
    return SampleWord(index % words) + L' ' + SampleWord(index / words) + L' ' + std::to_wstring(index);
}

void createLibrary(const CPath& path)
{
    const auto library = CreateSampleLibrary(path, kRecords);
    std::vector<Quillmark::Term> terms;
    for (int index = 0; index < kTerms; ++index)
        terms.push_back({Common::ToUTF8(sampleTerm(index))});
    int added = 0;
    ThrowOnError(GetTermLists(library.get())->GetListForField(Field::Keywords)->AddTerms(terms, added));
    // Closed here because the application opens the same file by its path afterwards.
    ThrowOnError(library->Close());
}

void measureStepping(Bench& bench, ILibraryWindow& library, const char* name, double target)
{
    const auto shown = library.currentRecordList();
    // Incremented before use, so the first timed step goes to row 1 and each later one to a row
    // not yet shown in this measurement. The list is taken once, so rows are counted in the same
    // order throughout.
    int row = 0;
    bench.timeMedian(name, kRecords, target, kRuns, [&] {
        library.selectRecords(*shown->CopyRange(++row, 1));
        ServeEvents();
    });
}

// Fills the field with at least kFieldLength characters, every seventh sample term from index 7
// on, then times the typing of one more term in the middle, key by key. A termsPerLine of 1 ends
// each term with a line break; one that the index never reaches leaves a single paragraph.
void measureTyping(Bench& bench, QMRefItemTable& table, const char* name, Field field, int termsPerLine)
{
    QString text;
    for (int index = 1; text.size() < kFieldLength; ++index)
        text += ToQString(sampleTerm(index * 7)) + (index % termsPerLine == 0 ? "\n" : "; ");
    QMRefAutoCompleteText& edit = *table.textOf(field);
    edit.setPlainText(text);
    // A new term, in the middle of the field.
    table.selectRowUsingFieldID(field, kFieldLength / 2, 0);
    // The caret ends between the two semicolons, so the typed text stands as a term of its own,
    // apart from its neighbours.
    edit.insertPlainText(";;");
    edit.moveCursor(QTextCursor::Left);
    ServeEvents();

    // The last term added to the list, index 99,999. Its length is also the number of runs, one
    // character for each, so `typed` stays within the string.
    const QString keys = ToQString(sampleTerm(kTerms - 1));
    int typed = 0;
    bench.timeMedian(name, kFieldLength, kKeystrokeMs, static_cast<int>(keys.size()), [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, {}, keys.mid(typed++, 1));
        // sendEvent delivers the key before it returns; ServeEvents then handles what the key has
        // queued, such as painting.
        QCoreApplication::sendEvent(&edit, &key);
        ServeEvents();
    });
    // Without this, the later "edit and save" runs would insert into and save a paragraph of
    // 60,000 characters in the notes.
    edit.setPlainText("Short again");
}

// The field's paragraph is one word: it breaks into lines anywhere, as many as its length needs.
void measureLongWord(Bench& bench, ILibraryWindow& library, Field field, const std::string& name,
                     double targetMs)
{
    QMRecord record;
    record.SetField(field, L"https://example.org/" + std::wstring(kLongWord, L'w'));
    // The reference on view comes first and the new one second; a braced list is evaluated from
    // left to right, so the view is read before the record is stored.
    const RecordId ids[] = {library.viewedRecord(), StoreXML(*library.getDatabase(), {}, record, false)};
    library.displayRecordList(GetDatabaseService()->CreateRecordList(ids), nullptr);
    // Selecting the ordinary reference is left out of the timing, so the timed step is a real
    // change from it to the long one.
    library.selectRecords(*GetDatabaseService()->CreateRecordList({ids, 1}));
    ServeEvents();
    bench.time("select a reference, Quick Edit showing, whose " + name, kLongWord, targetMs, [&] {
        library.selectRecords(*GetDatabaseService()->CreateRecordList({ids + 1, 1}));
        ServeEvents();
    });
    // Opens the reference that the step just timed has selected, so this must follow it.
    bench.time("open a reference window whose " + name, kLongWord, targetMs, [&] {
        library.editReferences(library.GetSelectedRecordList());
        ServeEvents();
    });
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const QApplication application(argc, argv);
    SetUpLook();
    const CPath path = bench.folder() / "Sample.qmk";
    createLibrary(path);
    QMApplicationDelegate delegate(CreateFeatures());
    if (!delegate.launch({path}))
        return EXIT_FAILURE;
    ILibraryWindow& library = *QMDocumentController::shared().frontDocument();
    BringToFront(library.window());
    library.revealPane(Pane::QuickEdit);
    ServeEvents();

    measureStepping(bench, library, "step to the next reference, Quick Edit showing", kStepMs);
    auto& table = *library.window()->findChild<QMRefItemTable*>();
    auto& editors = *library.providers().find<IReferenceEditors>();
    // Looked up after the stepping, so that it is the editor of the reference in which the typing
    // and saving take place.
    IReferenceEditor& quickEdit = *editors.getOpenEditor(library.viewedRecord());
    measureTyping(bench, table, "keystroke in keywords, one to a line", Field::Keywords, 1);
    measureTyping(bench, table, "keystroke in keywords, 50 to a line", Field::Keywords, 50);
    measureTyping(bench, table, "keystroke in notes, one single paragraph", Field::Notes, kFieldLength);
    // Each run adds a character first, so that saveIfChanged finds a change to save.
    bench.timeMedian("edit and save", kRecords, Bench::kNoTarget, kRuns, [&] {
        table.textOf(Field::Notes)->insertPlainText("x");
        quickEdit.saveIfChanged(SavePrompt::None);
        ServeEvents();
    });

    // The same steps without the pane: the difference from the first figure is what Quick Edit
    // costs.
    table.parentWidget()->hide();
    measureStepping(bench, library, "step to the next reference, Quick Edit hidden", Bench::kNoTarget);
    bench.time("open a reference window", kRecords, Bench::kNoTarget, [&] {
        library.editReferences(library.GetSelectedRecordList());
        ServeEvents();
    });

    // The long-word figures select references with Quick Edit showing, so the pane has to be back
    // first.
    table.parentWidget()->show();
    measureLongWord(bench, library, Field::Url, "URL is one word of 2,000,000 characters", 2'000);
    // The preview shows the abstract too, and lays it out again once the window has marked the reference
    // read.
    measureLongWord(bench, library, Field::Abstract, "abstract is one word of 2,000,000 characters", 6'000);
    return bench.exitCode();
}
