#pragma once

#include "writer/objects/CommandBarObjects.h"
#include "writer/objects/OpenDocument.h"

#include <QTimer>

namespace Writer {

class KeyMap;

// What the object model asks of the windows. A run without any has none.
class Screen {
public:
    virtual ~Screen() = default;
    virtual void bringToFront(OpenDocument& document) = 0;
    virtual bool isTextInFront() const = 0;
    virtual void showStyleDialog(OpenDocument& document) = 0;
    // The native id of the document's window; 0 while none is on the screen.
    virtual std::uintptr_t windowHandleOf(const OpenDocument& document) const = 0;
    // Empty when the key is no shortcut.
    virtual std::wstring commandOnKey(QKeyCombination key) const = 0;
};

// The root of the object model: the open documents, and what holds for all of them.
class WordProcessor : public QObject, public CBaseObject<Word::Application> {
    Q_OBJECT

public:
    WordProcessor();
    ~WordProcessor() override;

    void setScreen(Screen* screen) { m_screen = screen; }
    void setUserPresent(bool present) { m_userPresent = present; }
    // Which generation of the word processor this stands for, as the add-in sees it: 12, 14, 15 or 16.
    void setMajorVersion(int version) { m_majorVersion = version; }
    int majorVersion() const { return m_majorVersion; }

    // Each of these makes the document active. A file that is open isn't opened again; a template is opened
    // as an untitled document.
    OpenDocumentPtr open(const CPath& path);
    OpenDocumentPtr addUntitled(std::unique_ptr<DocxFile> file);
    // The next untitled document takes this name, as it takes the place of the blank one that has it; empty
    // for the next number.
    void nameNextUntitled(std::wstring name) { m_nextUntitledName = std::move(name); }
    void setActive(OpenDocument* document);
    // Without asking.
    void close(OpenDocument& document);

    const std::vector<OpenDocumentPtr>& documents() const { return m_documents; }
    OpenDocumentPtr active() const { return m_byRecency.empty() ? nullptr : m_byRecency.back(); }
    // Null when the file isn't open.
    OpenDocumentPtr documentAt(const CPath& path) const;
    std::uintptr_t windowHandleOf(const OpenDocument& document) const
    {
        return m_screen ? m_screen->windowHandleOf(document) : 0;
    }

    std::wstring Version() override { return std::to_wstring(m_majorVersion) + L".0"; }
    Word::Options& Options() override { return m_options; }
    Word::DocumentsPtr Documents() override;
    Word::DocumentPtr ActiveDocument() override { return active().get(); }
    Word::SelectionPtr Selection() override;
    bool IsObjectValid(const Word::DocumentPtr& document) override;
    bool IsObjectValid(const Word::FieldPtr& field) override;
    void SetDocumentChangeHandler(std::function<void()> handler) override
    {
        m_documentChangeHandler = std::move(handler);
    }
    void StartCustomRecord(std::wstring_view name) override;
    void EndCustomRecord() override;
    bool ScreenUpdating() override { return m_screenUpdating; }
    void SetScreenUpdating(bool on) override;
    void ScreenRefresh() override { emit screenStale(); }
    Word::Cursor Cursor() override { return m_cursor; }
    void SetCursor(Word::Cursor cursor) override;
    void Activate() override;
    bool IsTextInFront() override { return m_screen ? m_screen->isTextInFront() : m_userPresent && active(); }
    bool IsUserPresent() override { return m_userPresent; }
    void ShowDialog(Word::Dialog dialog) override;
    void RemoveAddIn(std::wstring_view templatePath) override;
    Word::AddInsPtr AddIns() override { return m_commandBars->addIns(); }
    Office::CommandBarsPtr CommandBars() override { return m_commandBars.get(); }
    CommandBarSet& commandBars() const { return *m_commandBars; }
    Word::TemplatePtr NormalTemplate() override;
    Word::KeyBindingsPtr KeyBindings() override;
    std::wstring KeyString(int keyCode) override;
    Word::KeyBindingPtr FindKey(int keyCode) override;

signals:
    void documentAdded(Writer::OpenDocument* document);
    void activeDocumentChanged();
    // The windows are to catch up with their documents, even while screen updating is off.
    void screenStale();
    void cursorChanged();
    void addInRemoved(const CPath& templatePath);

private:
    OpenDocumentPtr add(OpenDocumentPtr document);

    std::vector<OpenDocumentPtr> m_documents;
    std::vector<OpenDocument*> m_byRecency;
    CBasePtr<KeyMap> m_keys;
    CBasePtr<CommandBarSet> m_commandBars;
    Screen* m_screen = nullptr;
    Word::Options m_options;
    Word::Cursor m_cursor = Word::Cursor::Normal;
    bool m_userPresent = true;
    int m_majorVersion = 16;
    bool m_screenUpdating = true;
    int m_untitledCount = 0;
    std::wstring m_nextUntitledName;
    int m_openRecords = 0;
    std::wstring m_recordName;
    std::function<void()> m_documentChangeHandler;
    QTimer m_documentChange;
};

} // namespace Writer
