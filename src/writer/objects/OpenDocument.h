#pragma once

#include "foundation/files/CPath.h"
#include "wordapi/Word.h"
#include "writer/model/ContentImage.h"
#include "writer/model/Document.h"
#include "writer/model/LiveSpan.h"

#include <QDateTime>
#include <QObject>

#include <unordered_map>

namespace Writer {

class DocxFile;
class WordProcessor;

struct ViewOptions {
    Word::ViewType type = Word::ViewType::Normal;
    bool showFieldCodes = false;
    Word::RevisionsView revisions = Word::RevisionsView::Final;

    bool operator==(const ViewOptions&) const = default;
};

// A document in the word processor: its content, its file, its selection and how it is viewed. Once it is
// closed it lives on for those who still hold it, but only to throw.
class OpenDocument : public QObject, public CBaseObject<Word::Document> {
    Q_OBJECT

public:
    // Without a path it is untitled.
    OpenDocument(WordProcessor& owner, std::unique_ptr<DocxFile> file, CPath path, std::wstring untitledName);
    ~OpenDocument() override;

    // Throws when it is closed.
    Writer::Document& content() const;
    const DocxFile& file() const { return *m_file; }
    const CPath& path() const { return m_path; }
    bool isOpen() const { return m_owner != nullptr; }
    // Its window's native id, 0 while it is closed or has none on the screen.
    std::uintptr_t windowHandle() const;
    bool isEditable() const;
    void setReadOnly(bool readOnly);
    void saveAs(const CPath& path);
    // False when the user declines.
    bool askAndSaveAs();

    // An add-in's step, which leaves the document saved when it changes nothing, as an Update may.
    void beginRecord();
    void endRecord();

    // What changes while the answer lives is one undo step. Throws when the document can't be edited.
    [[nodiscard]] UndoStack::Step edit(std::string_view nameKey = "IDS_WRITER_UNDO_EDIT");
    // The user's, of the last step or the last undone one.
    void undo();
    void redo();

    // In the main text when its own story has gone.
    const LiveSpan& selection();
    void select(Story& story, Span span);
    // Runs a function that replaces a span and answers with the new one. When the span was selected, the
    // caret goes behind its replacement.
    Span replace(Story& story, Span span, const std::function<Span()>& replacement);

    const ViewOptions& view() const { return m_view; }
    void setView(const ViewOptions& view);

    // The one object of a field; null for none.
    Word::FieldPtr objectOf(const std::shared_ptr<Field>& field);

    std::wstring Name() override;
    std::wstring Path() override;
    std::wstring FullName() override;
    bool ReadOnly() override { return m_readOnly; }
    Word::ProtectionType ProtectionType() override { return content().facts.protection; }
    bool IsMasterDocument() override { return content().facts.isMaster; }
    std::wstring AttachedTemplateName() override;
    bool Saved() override;
    bool Save() override;
    std::uint64_t Revision() override { return content().revision(); }
    void Activate() override;
    Word::WindowPtr ActiveWindow() override;
    bool TrackRevisions() override { return content().settings().trackRevisions; }
    void SetTrackRevisions(bool on) override;
    bool HasRevisions() override { return content().facts.hasTrackedChanges; }
    Word::RangePtr Content() override;
    Word::FieldsPtr Fields() override;
    Word::HyperlinksPtr Hyperlinks() override;
    Word::SectionsPtr Sections() override;
    Word::TablesOfFiguresPtr TablesOfFigures() override;
    Word::StoryRangesPtr StoryRanges() override;
    Word::NotesPtr Footnotes() override;
    Word::NotesPtr ClosingNotes() override;
    Word::BookmarksPtr Bookmarks() override;
    Word::VariablesPtr Variables() override;
    Word::StylesPtr Styles() override;
    void CopyStylesFromTemplate(std::wstring_view path) override;

signals:
    // Of content, name or view. It comes in the middle of an edit: look at the document only later.
    void changed();
    void selectionMoved();
    // After the user's undo or redo, which may have changed variables: what an add-in shows of them too.
    void stepTakenBackOrAgain();

private:
    friend WordProcessor;
    friend class FieldObject;

    WordProcessor* m_owner;
    std::unique_ptr<DocxFile> m_file;
    CPath m_path;
    std::wstring m_untitledName;
    bool m_readOnly = false;
    // Of the file as it was last read or saved here; none where there is no file.
    struct FileStamp {
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const CPath& path);
    bool mayReplaceFile();
    FileStamp m_fileStamp;
    // As they were last read or saved. Settings are compared, since the add-in switches one off and on again.
    std::uint64_t m_savedRevision;
    Settings m_savedSettings;
    // Where undo and redo lead back to what was saved: where it was saved, unless that was in the middle of a
    // step, and after each step that changed nothing.
    std::vector<std::uint64_t> m_savedPositions;
    static constexpr std::size_t kFewSavedPositions = 16;
    std::size_t m_savedPositionsKept = 0; // As many as were left when those unreached last went.
    // Of the document as it was last read or saved, from the first record that finds it so while it stays so.
    std::optional<ContentImage> m_savedImage;
    bool m_recordBeganSaved = false;
    LiveSpan m_selection;
    ViewOptions m_view;
    std::unordered_map<const Field*, Word::Field*> m_fieldObjects;
};

using OpenDocumentPtr = CBasePtr<OpenDocument>;

} // namespace Writer
