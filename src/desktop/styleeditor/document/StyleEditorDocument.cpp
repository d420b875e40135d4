/*
 * Carries a style between its file and the record in memory, and tracks its path and whether it
 * has edits. Every save goes through writeCopy(), which emits willWrite before it writes; write()
 * also clears the edited flag. The state is updated before the signals that announce it, so
 * listeners can query the document from their slots.
 */
#include "desktop/styleeditor/document/StyleEditorDocument.h"

#include "bibstyle/StyleFile.h"
#include "desktop/content/files/ContentFileAlerts.h"
#include "desktop/content/files/ContentFiles.h"
#include "desktop/tools/saveas/SaveAsController.h"
#include "foundation/files/CDir.h"
#include "foundation/files/CSystemPath.h"
#include "foundation/files/FilePanel.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"

using namespace Orvane::StyleUtils;

StyleEditorDocument::StyleEditorDocument(ContentFiles& files) : m_files(files)
{
    SetDefaults();
}

void StyleEditorDocument::SetDefaults()
{
    // Emptied first, so that nothing of the previous style is left if the template can't be read.
    m_style = {};
    std::ignore = GetStyleWithPath(ApplicationSupportFolder() / L"QMDefaultStyle.qms", m_style);
}

bool StyleEditorDocument::read(const CPath& path, QWidget* window)
{
    if (!GetStyleWithPath(path, m_style)) {
        ReportCannotOpen(path, window);
        return false;
    }
    m_path = path;
    // Favourites are looked up by style name, not by path.
    m_basedOnFav = m_files.getFavorites().contains(ToQString(GetStyleNameFromPath(path)));
    setDocumentEdited(false);
    emit pathChanged();
    emit reloaded();
    return true;
}

bool StyleEditorDocument::revert(QWidget* window)
{
    // An untitled style has no file to go back to, so it starts again from the template.
    if (!m_path.empty())
        return read(m_path, window);
    SetDefaults();
    setDocumentEdited(false);
    emit reloaded();
    return true;
}

QString StyleEditorDocument::displayName() const
{
    return m_path.empty() ? qLocalString("IDS_STYLES_EDITORDOC_TITLE")
                          : ToQString(GetStyleNameFromPath(m_path));
}

bool StyleEditorDocument::IsBuiltInStyle() const
{
    // Only files directly in the folder count; one in a subfolder does not.
    return !m_path.empty() &&
           m_path.get_item(CPath::item_parent).canonical() == BuiltInStylesFolder().canonical();
}

bool StyleEditorDocument::IsCustomStyle() const
{
    return !m_path.empty() &&
           m_path.get_item(CPath::item_parent).canonical() == UserStylesFolder().canonical();
}

void StyleEditorDocument::setDocumentEdited(bool edited)
{
    // Listeners hear of changes only, not of each call with the same value.
    if (edited == m_edited)
        return;
    m_edited = edited;
    emit editedChanged(edited);
}

StyleEditorDocument::SaveResult StyleEditorDocument::saveDocument(QWidget* window)
{
    if (m_path.empty() || IsBuiltInStyle())
        return saveDocumentAs(window);
    // A style opened from some other folder is neither built in nor custom, so the user has to
    // agree first.
    if (!IsCustomStyle() && !ConfirmSavingOutsideFolders("IDS_STYLE", window))
        return SaveResult::Cancelled;
    if (!write(m_path, window))
        return SaveResult::Failed;
    m_files.filesDidChange();
    emit saved();
    return SaveResult::Saved;
}

StyleEditorDocument::SaveResult StyleEditorDocument::saveDocumentAs(QWidget* window)
{
    SaveAsController sheet(m_files.traits(), m_path, window);
    if (sheet.exec() != QDialog::Accepted)
        return SaveResult::Cancelled;
    const CPath chosen = sheet.fileURL();
    if (!write(chosen, window))
        return SaveResult::Failed;
    // Taken over only after the write, so a failed or cancelled save leaves the document on its
    // old file.
    m_path = chosen;
    emit pathChanged();
    m_files.filesDidChange();
    // Must follow the new path, because displayName() is derived from it.
    if (m_basedOnFav)
        m_files.addToFavorites(displayName());
    emit saved();
    return SaveResult::Saved;
}

StyleEditorDocument::SaveResult StyleEditorDocument::saveDocumentTo(QWidget* window)
{
    const CPath folder = UserStylesFolder();
    CDir::create(folder);
    // A style named "Short" is offered as "Short Copy", an untitled one under its plain title.
    const FilePanelAnswer chosen = PresentFilePanel(
        {.kind = FilePanel::Kind::Save,
         .title = wLocalString("Save a Copy"),
         .folder = folder,
         .name = m_path.empty() ? displayName().toStdWString() : wLocalString("%@ Copy", displayName()),
         .types = {{wLocalString("Output Styles"), {m_files.traits().extension}}},
         .parent = window});
    if (!chosen)
        return SaveResult::Cancelled;
    // Not write(): the edits still aren't in this document's own file, so it stays marked as
    // edited.
    if (!writeCopy(chosen.path(), window))
        return SaveResult::Failed;
    m_files.filesDidChange();
    return SaveResult::Saved;
}

bool StyleEditorDocument::write(const CPath& path, QWidget* window)
{
    if (!writeCopy(path, window))
        return false;
    // Cleared after the write, so a failure keeps the mark, and so does not outlast a listener
    // that sets it during willWrite.
    setDocumentEdited(false);
    return true;
}

bool StyleEditorDocument::writeCopy(const CPath& path, QWidget* window)
{
    // Directly connected slots run within this emit, so what the pages still hold reaches m_style
    // before it is saved.
    emit willWrite();
    if (const Status saved = SaveStyle(path, m_style); saved != Status::Ok) {
        ReportCannotSave(path, saved, window);
        return false;
    }
    return true;
}
