/*
 * Keeps the open documents in two lists: m_documents owns them in the order they were added, and
 * m_byRecency holds plain pointers whose last entry is the active document. Opening a file,
 * starting from a template and copying a document all end in add, which lists the document, makes
 * it active and then announces it; close takes it out of both lists. Custom undo records are
 * counted once for all documents. What needs a window goes through m_screen, which may be null.
 */
#include "writer/objects/WordProcessor.h"

#include "foundation/failure/StatusError.h"
#include "writer/docx/DocxFile.h"
#include "writer/objects/FieldObjects.h"
#include "writer/objects/KeyMap.h"

#include <QKeySequence>

namespace Writer {

namespace {

// Keeps no list of its own: each call reads the processor's, so an object held for long still sees
// the documents open at that moment.
class DocumentsObject : public CBaseObject<Word::Documents> {
public:
    explicit DocumentsObject(WordProcessor* owner) : m_owner(owner) {}

    int Count() override { return static_cast<int>(m_owner->documents().size()); }
    Word::DocumentPtr Item(int index) override
    {
        return m_owner->documents()[CheckedIndex(index, Count())].get();
    }
    // Of two documents with one name, the active one is meant.
    Word::DocumentPtr Item(std::wstring_view name) override
    {
        if (const OpenDocumentPtr active = m_owner->active(); active && active->Name() == name)
            return active.get();
        // The rest are searched in the order they were added, and here a full name counts too. No
        // match throws rather than returning null.
        for (const OpenDocumentPtr& document : m_owner->documents()) {
            if (document->Name() == name || document->FullName() == name)
                return document.get();
        }
        ThrowNoSuchMember();
    }
    Word::DocumentPtr Add(std::wstring_view templatePath) override
    {
        return m_owner
            ->addUntitled(templatePath.empty() ? DocxFile::blank()
                                               : DocxFile::open(std::wstring(templatePath)))
            .get();
    }
    Word::DocumentPtr AddCopy(const Word::DocumentPtr& source) override
    {
        return m_owner
            ->addUntitled(std::make_unique<DocxFile>(OwnObject<OpenDocument>(source).file().package()))
            .get();
    }

private:
    CBasePtr<WordProcessor> m_owner;
};

} // namespace

WordProcessor::WordProcessor()
    : m_keys(CreateInstance<KeyMap>()), m_commandBars(CreateInstance<CommandBarSet>())
{
    // The timer has no interval set, so it fires from the event loop once the current work
    // returns. Several changes in a row restart it and the handler runs once. The handler is
    // copied before the call, so it may replace itself while it runs.
    m_documentChange.setSingleShot(true);
    connect(this, &WordProcessor::activeDocumentChanged, &m_documentChange, qOverload<>(&QTimer::start));
    connect(&m_documentChange, &QTimer::timeout, this, [this] {
        if (const auto handler = m_documentChangeHandler)
            RunReportingFailures(handler);
    });
}

WordProcessor::~WordProcessor()
{
    // Others may still hold a document after the processor has gone, so none may keep a pointer
    // back to it.
    for (const OpenDocumentPtr& document : m_documents)
        document->m_owner = nullptr;
}

OpenDocumentPtr WordProcessor::open(const CPath& path)
{
    if (const OpenDocumentPtr document = documentAt(path)) {
        document->Activate();
        return document;
    }
    // A template is added without its path, so a later lookup by that path doesn't find the
    // document, and opening the template twice makes two.
    if (path.qstring().endsWith(".dotx", Qt::CaseInsensitive))
        return addUntitled(DocxFile::open(path));
    return add(CreateInstance<OpenDocument>(*this, DocxFile::open(path), path.canonical(), L""));
}

OpenDocumentPtr WordProcessor::addUntitled(std::unique_ptr<DocxFile> file)
{
    // A name set in advance is used once and leaves the counter alone: after untitled 1 and 2, a
    // named document comes in between and the next numbered one is 3.
    std::wstring name = std::exchange(m_nextUntitledName, {});
    if (name.empty())
        name = wLocalString("IDS_WRITER_UNTITLED", ++m_untitledCount);
    return add(CreateInstance<OpenDocument>(*this, std::move(file), CPath(), std::move(name)));
}

OpenDocumentPtr WordProcessor::add(OpenDocumentPtr document)
{
    m_documents.push_back(document);
    // EndCustomRecord ends a record on the undo stack of each listed document, so one that joins
    // while a record is open has to begin it here.
    if (m_openRecords > 0)
        document->content().undoStack().begin(m_recordName);
    // Made active before it is announced, so a slot on documentAdded already finds it in active().
    // A slot on activeDocumentChanged, in turn, runs before the document has been announced.
    setActive(document.get());
    emit documentAdded(document.get());
    return document;
}

void WordProcessor::setActive(OpenDocument* document)
{
    if (document == active().get() || !document->isOpen())
        return;
    // Moved to the end rather than added again, so a document is listed at most once. With A, B, C
    // in the list, activating A gives B, C, A, and closing A then makes C active again.
    std::erase(m_byRecency, document);
    m_byRecency.push_back(document);
    emit activeDocumentChanged();
}

void WordProcessor::close(OpenDocument& document)
{
    document.m_owner = nullptr;
    std::erase(m_byRecency, &document);
    // This may drop the last reference to the document, so its plain pointer has left m_byRecency
    // before, and the document isn't used after this line.
    std::erase(m_documents, OpenDocumentPtr(&document));
    emit activeDocumentChanged();
}

OpenDocumentPtr WordProcessor::documentAt(const CPath& path) const
{
    // The path asked for is made canonical, as open does for the path it stores, so two spellings
    // of one path find the same document.
    const auto found = std::ranges::find(m_documents, path.canonical(), &OpenDocument::path);
    return found == m_documents.end() ? nullptr : *found;
}

Word::DocumentsPtr WordProcessor::Documents()
{
    return new DocumentsObject(this);
}

Word::SelectionPtr WordProcessor::Selection()
{
    return active() ? active()->ActiveWindow()->Selection() : nullptr;
}

bool WordProcessor::IsObjectValid(const Word::DocumentPtr& document)
{
    return document && OwnObject<OpenDocument>(document).isOpen();
}

bool WordProcessor::IsObjectValid(const Word::FieldPtr& field)
{
    return field && OwnObject<FieldObject>(field).isValid();
}

// Records nest, and only the outermost counts: Start A, Start B, End, End takes the counter
// through 1, 2, 1, 0, so one record named A begins and the second End closes it.
void WordProcessor::StartCustomRecord(std::wstring_view name)
{
    if (m_openRecords++ > 0)
        return;
    m_recordName = name;
    for (const OpenDocumentPtr& document : m_documents) {
        document->content().undoStack().begin(m_recordName);
        document->beginRecord();
    }
}

void WordProcessor::EndCustomRecord()
{
    // Zero is tested before the decrement, so an End without a Start does nothing and the counter
    // can't go negative.
    if (m_openRecords == 0 || --m_openRecords > 0)
        return;
    for (const OpenDocumentPtr& document : m_documents) {
        document->content().undoStack().end();
        document->endRecord();
        emit document->changed();
    }
}

void WordProcessor::SetScreenUpdating(bool on)
{
    // Only the step from off to on asks for a repaint; setting the same value again doesn't.
    if (!std::exchange(m_screenUpdating, on) && on)
        emit screenStale();
}

void WordProcessor::SetCursor(Word::Cursor cursor)
{
    if (std::exchange(m_cursor, cursor) != cursor)
        emit cursorChanged();
}

void WordProcessor::Activate()
{
    if (m_screen && active())
        m_screen->bringToFront(*active());
}

void WordProcessor::ShowDialog(Word::Dialog)
{
    if (m_screen && active())
        m_screen->showStyleDialog(*active());
}

void WordProcessor::RemoveAddIn(std::wstring_view templatePath)
{
    emit addInRemoved(std::wstring(templatePath));
}

Word::TemplatePtr WordProcessor::NormalTemplate()
{
    return m_keys->asTemplate();
}

Word::KeyBindingsPtr WordProcessor::KeyBindings()
{
    return m_keys.get();
}

std::wstring WordProcessor::KeyString(int keyCode)
{
    const QKeyCombination key = Word::KeyCombinationOf(keyCode);
    return key.key() == Qt::Key_unknown ? L""
                                        : QKeySequence(key).toString(QKeySequence::NativeText).toStdWString();
}

// A binding in the key map wins over a shortcut of the program's own commands, which are known
// only while there is a screen. Null when the key has neither.
Word::KeyBindingPtr WordProcessor::FindKey(int keyCode)
{
    if (Word::KeyBindingPtr binding = m_keys->Key(keyCode))
        return binding;
    std::wstring command = m_screen ? m_screen->commandOnKey(Word::KeyCombinationOf(keyCode)) : L"";
    return command.empty() ? nullptr : KeyMap::ownCommand(keyCode, std::move(command));
}

} // namespace Writer
