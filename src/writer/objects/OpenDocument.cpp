/*
 * Joins the document model to its file, its selection and the object model's interface. Changes to
 * the text start with edit(), which refuses a closed or protected document and opens the undo step
 * they belong to. Whether the document counts as saved is worked out from its revision, its undo
 * position and its settings, all noted on opening and saving; beginRecord() and endRecord() go
 * around an add-in's step and move those notes along when the step changed nothing. Closing leaves
 * the owner null, and from then on content() throws, as do the methods that go through it.
 */
#include "writer/objects/OpenDocument.h"

#include "foundation/failure/Alert.h"
#include "foundation/files/FilePanel.h"
#include "writer/docx/DocxFile.h"
#include "writer/docx/FileError.h"
#include "writer/objects/BookmarkObjects.h"
#include "writer/objects/DocumentObjects.h"
#include "writer/objects/Failures.h"
#include "writer/objects/FieldObjects.h"
#include "writer/objects/ParagraphObjects.h"
#include "writer/objects/StyleObjects.h"
#include "writer/objects/WindowObjects.h"
#include "writer/objects/WordProcessor.h"

namespace Writer {

namespace {

// The permissions count also for a user who may override them.
bool isReadOnlyFile(const CPath& path)
{
    const QFileInfo info(path.qstring());
    // A superuser gets true from isWritable() even for a file with mode 444; as no write bit is
    // set, it still counts as read-only. A path without a file isn't read-only.
    return info.exists() &&
           !(info.isWritable() &&
             (info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)));
}

} // namespace

// The initialisers depend on the order of the declarations: the file comes before the members that
// read its document, and the path before the read-only flag and the stamp. The undo stack mustn't
// be within a step, as its position is dereferenced.
OpenDocument::OpenDocument(WordProcessor& owner, std::unique_ptr<DocxFile> file, CPath path,
                           std::wstring untitledName)
    : m_owner(&owner),
      m_file(std::move(file)),
      m_path(std::move(path)),
      m_untitledName(std::move(untitledName)),
      m_readOnly(isReadOnlyFile(m_path)),
      m_fileStamp(stampOf(m_path)),
      m_savedRevision(m_file->document().revision()),
      m_savedSettings(m_file->document().settings()),
      m_savedPositions{*m_file->document().undoStack().position()},
      m_selection(m_file->document().mainText(), {})
{
    m_file->document().setChangeHandler([this] { emit changed(); });
}

// Defined here because the header only declares DocxFile, and destroying the pointer to it needs
// the full type.
OpenDocument::~OpenDocument() = default;

Document& OpenDocument::content() const
{
    if (!isOpen())
        ThrowDeleted();
    return m_file->document();
}

bool OpenDocument::isEditable() const
{
    // isOpen() has to come first, since content() throws on a closed document.
    return isOpen() && !m_readOnly && content().facts.protection == Word::ProtectionType::None;
}

void OpenDocument::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    emit changed();
}

void OpenDocument::saveAs(const CPath& path)
{
    if (!isOpen())
        ThrowDeleted();
    if (const OpenDocumentPtr other = m_owner->documentAt(path); other && other.get() != this)
        ThrowFileError("IDS_WRITER_OPEN_ELSEWHERE", other->Name());
    // If this throws, nothing below has run: path, stamp and saved state stay as they were, and
    // the document still counts as unsaved.
    m_file->save(path);
    m_path = path.canonical();
    // Taken after writing, so the next Save() doesn't mistake this very write for another
    // program's.
    m_fileStamp = stampOf(m_path);
    // The file has just been written, so a document opened read-only can be edited once it is
    // saved under another name.
    m_readOnly = false;
    m_savedRevision = content().revision();
    m_savedSettings = content().settings();
    // The earlier positions lead back to content the file no longer holds.
    m_savedPositions.clear();
    m_savedPositionsKept = 0;
    if (const UndoStack::Position position = content().undoStack().position())
        m_savedPositions.push_back(*position);
    m_savedImage.reset();
    emit changed();
}

bool OpenDocument::askAndSaveAs()
{
    const FilePanelAnswer chosen =
        PresentFilePanel({.kind = FilePanel::Kind::Save,
                          .title = wLocalString("IDS_WRITER_SAVE_TITLE"),
                          .folder = Path(),
                          .name = m_path.empty() ? Name() + L".docx" : Name(),
                          .types = {{wLocalString("IDS_WRITER_DOCUMENT_TYPE"), {L"docx"}}}});
    if (chosen)
        saveAs(chosen.path());
    return static_cast<bool>(chosen);
}

UndoStack::Step OpenDocument::edit(std::string_view nameKey)
{
    // Asked for before the check, so a closed document is reported as deleted and not as one that
    // can't be edited.
    UndoStack& stack = content().undoStack();
    if (!isEditable())
        throw Word::Error(Word::ErrorCode::NotEditable,
                          Common::ToUTF8(wLocalString("IDS_WRITER_NOT_EDITABLE", Name())));
    return {stack, wLocalString(nameKey)};
}

void OpenDocument::undo()
{
    content().undoStack().undo();
    emit stepTakenBackOrAgain();
}

void OpenDocument::redo()
{
    content().undoStack().redo();
    emit stepTakenBackOrAgain();
}

const LiveSpan& OpenDocument::selection()
{
    // The story can go while it is selected, for example through an edit or an undo. m_file is
    // used directly because content() would throw on a closed document.
    if (!m_selection.story().isPresent())
        m_selection.set(m_file->document().mainText(), {});
    return m_selection;
}

void OpenDocument::select(Story& story, Span span)
{
    m_selection.set(story, span);
    emit selectionMoved();
}

Span OpenDocument::replace(Story& story, Span span, const std::function<Span()>& replacement)
{
    const UndoStack::Step step = edit();
    // Worked out before the replacement runs, since the live selection shifts with the text. An
    // empty span is left out: a caret standing there isn't a selection of it. If 5 to 9 was
    // selected and the new text covers 5 to 8, the caret ends up at 8.
    const bool wasSelected = !span.empty() && &m_selection.story() == &story && m_selection.span() == span;
    const Span replaced = replacement();
    if (wasSelected)
        select(story, Span::at(replaced.end));
    return replaced;
}

void OpenDocument::setView(const ViewOptions& view)
{
    // Stores the new view and compares the old one with it, so setting the same view again sends
    // no signal.
    if (std::exchange(m_view, view) != view)
        emit changed();
}

Word::FieldPtr OpenDocument::objectOf(const std::shared_ptr<Field>& field)
{
    if (!field)
        return nullptr;
    // A field seen for the first time gets a null entry, filled in below; later calls find the
    // same object. The map holds bare pointers and keeps no object alive, so an entry mustn't
    // outlast its object.
    Word::Field*& object = m_fieldObjects[field.get()];
    if (!object)
        object = new FieldObject(this, field);
    return object;
}

std::wstring OpenDocument::Name()
{
    return m_path.empty() ? m_untitledName : m_path.copy_unicode_item(CPath::item_name);
}

std::wstring OpenDocument::Path()
{
    return m_path.empty() ? L"" : QFileInfo(m_path.qstring()).path().toStdWString();
}

std::wstring OpenDocument::FullName()
{
    return m_path.empty() ? m_untitledName : m_path.wide();
}

std::wstring OpenDocument::AttachedTemplateName()
{
    const std::wstring& name = content().facts.attachedTemplate;
    return name.empty() ? L"Normal.dotm" : name;
}

bool OpenDocument::Saved()
{
    // There is no position within a step, and then only the revision can match. Otherwise a known
    // position is enough: after one edit and its undo the document is saved again. The settings
    // must match in both cases.
    const UndoStack::Position position = content().undoStack().position();
    return (content().revision() == m_savedRevision ||
            (position && std::ranges::find(m_savedPositions, *position) != m_savedPositions.end())) &&
           content().settings() == m_savedSettings;
}

void OpenDocument::beginRecord()
{
    // Only a saved document is looked at: what changes nothing can't make another one saved. Its image is
    // made once while it stays saved: most steps change nothing, and every open document takes part in each.
    m_recordBeganSaved = isOpen() && Saved();
    if (!m_recordBeganSaved)
        m_savedImage.reset();
    else if (!m_savedImage)
        m_savedImage.emplace(content());
}

// Saved at revision 20, a step that rewrites the same text may end at 23. The image then still
// matches, so 23 becomes the saved revision and the position reached joins the saved ones.
void OpenDocument::endRecord()
{
    // One saved during the step has no image; what changed since is a change.
    if (!std::exchange(m_recordBeganSaved, false) || !isOpen() || content().revision() == m_savedRevision ||
        !m_savedImage)
        return;
    // The content really differs: the saved revision stays behind, which makes Saved() false, and
    // the image is of no more use.
    if (!(ContentImage(content()) == *m_savedImage)) {
        m_savedImage.reset();
        return;
    }
    // Undoing the step and making it again change nothing either, unless it changed variables alone.
    m_savedRevision = content().revision();
    if (content().settings() != m_savedSettings)
        return;
    // Those that no undo or redo leads to any more go once the list has doubled since they last went: it
    // grows no longer than twice the steps, and a step rarely looks through it.
    const UndoStack& steps = content().undoStack();
    // With none kept so far, the first clearing comes at 16 entries; if 10 are left, the next
    // comes at 36.
    if (m_savedPositions.size() >= 2 * m_savedPositionsKept + kFewSavedPositions) {
        std::erase_if(m_savedPositions, [&](std::uint64_t position) { return !steps.leadsTo(position); });
        m_savedPositionsKept = m_savedPositions.size();
    }
    // Needs the undo step to be closed by now, as there is no position within one.
    m_savedPositions.push_back(*steps.position());
}

OpenDocument::FileStamp OpenDocument::stampOf(const CPath& path)
{
    const QFileInfo info(path.qstring());
    return path.empty() || !info.exists() ? FileStamp() : FileStamp{info.lastModified(), info.size()};
}

// Another program, such as another word processor that has the document open too, may have saved the file
// since it was read or saved here: what it wrote isn't written over unasked.
bool OpenDocument::mayReplaceFile()
{
    const FileStamp now = stampOf(m_path);
    // A size below zero marks a file that isn't there, so there is nothing to write over.
    if (now.size < 0 || now == m_fileStamp)
        return true;
    const Alert question{.text = wLocalString("IDS_WRITER_CHANGED_ELSEWHERE", Name()),
                         .buttons = {wLocalString("Cancel"), wLocalString("Replace")}};
    const AlertAnswer answer = PresentAlert(question);
    // Buttons count from 0, so 1 is Replace. An answer that no user gave doesn't count as consent.
    return answer.button == 1 && !answer.unattended;
}

bool OpenDocument::Save()
{
    // An untitled or read-only document has no file of its own to write to, so the user picks one;
    // false then means nothing was saved.
    if (m_path.empty() || m_readOnly)
        return askAndSaveAs();
    if (!mayReplaceFile())
        return false;
    saveAs(m_path);
    return true;
}

void OpenDocument::Activate()
{
    if (!isOpen())
        ThrowDeleted();
    m_owner->setActive(this);
    m_owner->Activate();
}

std::uintptr_t OpenDocument::windowHandle() const
{
    return m_owner ? m_owner->windowHandleOf(*this) : 0;
}

Word::WindowPtr OpenDocument::ActiveWindow()
{
    if (!isOpen())
        ThrowDeleted();
    return MakeWindow(this);
}

void OpenDocument::SetTrackRevisions(bool on)
{
    // The settings are replaced as a whole, so the copy carries the others over unchanged.
    Settings settings = content().settings();
    settings.trackRevisions = on;
    content().setSettings(std::move(settings));
}

Word::RangePtr OpenDocument::Content()
{
    return StoryRanges()->Item(Word::StoryType::MainText);
}

Word::FieldsPtr OpenDocument::Fields()
{
    return MakeFields(Extent::whole(this, content().mainText()));
}

Word::HyperlinksPtr OpenDocument::Hyperlinks()
{
    return MakeHyperlinks(Extent::whole(this, content().mainText()));
}

Word::SectionsPtr OpenDocument::Sections()
{
    return MakeSections(Extent::whole(this, content().mainText()));
}

Word::TablesOfFiguresPtr OpenDocument::TablesOfFigures()
{
    return MakeTablesOfFigures(Extent::whole(this, content().mainText()));
}

Word::StoryRangesPtr OpenDocument::StoryRanges()
{
    return MakeStoryRanges(this);
}

Word::NotesPtr OpenDocument::Footnotes()
{
    return MakeNotes(this, Word::StoryType::Footnotes);
}

Word::NotesPtr OpenDocument::ClosingNotes()
{
    return MakeNotes(this, Word::StoryType::ClosingNotes);
}

Word::BookmarksPtr OpenDocument::Bookmarks()
{
    return MakeBookmarks(Extent::whole(this, content().mainText()));
}

Word::VariablesPtr OpenDocument::Variables()
{
    return MakeVariables(this);
}

Word::StylesPtr OpenDocument::Styles()
{
    return MakeStyles(this);
}

void OpenDocument::CopyStylesFromTemplate(std::wstring_view path)
{
    // Opened before the step begins, so a file that can't be read throws before anything here is
    // touched.
    const std::unique_ptr<DocxFile> source = DocxFile::open(std::wstring(path));
    const UndoStack::Step step = edit();
    const StyleSheet& theirs = source->document().styles();
    StyleSheet& ours = content().styles();
    // One style can have different ids in the two files.
    const auto ourId = [&](const std::string& id) {
        const Style* style = theirs.withId(id) ? ours.named(theirs.withId(id)->name) : nullptr;
        return style ? style->id : std::string();
    };
    // The first pass only adds the missing styles, by name. That way the second can resolve a base
    // or next style that comes later in the list. Their id is taken over only where it is still
    // free here.
    for (const Style& style : theirs.all()) {
        if (!ours.named(style.name))
            ours.add({.id = ours.withId(style.id) ? "" : style.id, .name = style.name, .type = style.type});
    }
    for (Style style : theirs.all()) {
        const Style& own = *ours.named(style.name);
        // Id and default flag stay ours, so text that refers to the style by id still finds it.
        style.id = own.id;
        style.isDefault = own.isDefault;
        // Their ids are translated by way of the name: if their Heading has id "a" and ours "b", a
        // style based on "a" ends up based on "b".
        style.basedOn = ourId(style.basedOn);
        style.next = ourId(style.next);
        content().changeStyle(own, std::move(style));
    }
}

} // namespace Writer
