/*
 * Holds one engine filter object for editing, with its path, and carries it between file and
 * editor pages. read and revert replace the object and emit reloaded, so that pages fetch their
 * values again through GetParam. Both ways of saving go through write, which first emits willWrite
 * to collect what the window still holds. The edited flag is cleared only after a successful read,
 * revert or write, while a failed one leaves it standing.
 */
#include "desktop/filtereditor/document/FilterEditorDocument.h"

#include "desktop/content/files/ContentFileAlerts.h"
#include "desktop/tools/saveas/SaveAsController.h"
#include "foundation/strings/LocalString.h"
#include "foundation/text/QtText.h"

namespace {

// What differs between the kinds in the words of the document.
struct DocumentTexts {
    ContentKind kind;
    const char* untitled;   // The engine's name for a new one.
    const char* unnamedKey; // What the window calls it.
    const char* kindKey;    // "filter", "connection file"
};

constexpr DocumentTexts kTexts[] = {
    {ContentKind::Filter, "Untitled Filter", "IDS_FILTER_UNNAMED", "IDS_FILTER"},
    {ContentKind::Connection, "Untitled Connection", "IDS_CONNECT_UNNAMED", "IDS_CONNECTION"},
};

// The kind needs a row in kTexts, as the result of the search is dereferenced directly.
const DocumentTexts& textsOf(ContentKind kind)
{
    return *std::ranges::find(kTexts, kind, &DocumentTexts::kind);
}

} // namespace

// The files object is kept by reference and must outlive the document. Without a service the
// filter stays null, which the parameter methods and write allow for.
FilterEditorDocument::FilterEditorDocument(EngineContentFiles& files) : m_files(files)
{
    if (const auto filters = service())
        m_pFilter = filters->Create(textsOf(traits().kind).untitled);
}

bool FilterEditorDocument::read(const CPath& path, QWidget* window)
{
    // Opened into a local first, so that a failure leaves the present filter, path and flags as
    // they were.
    CBasePtr<Quillmark::IFilter> filter;
    const auto filters = service();
    if (!filters || filters->Open(path.utf8(), filter) != Status::Ok || !filter) {
        ReportCannotOpen(path, window);
        return false;
    }
    m_pFilter = std::move(filter);
    m_path = path;
    // Remembered from the file that was opened, since saveDocumentAs needs it after the path has
    // changed.
    m_basedOnFav = m_files.getFavorites().contains(ToQString(path.stem()));
    setDocumentEdited(false);
    emit pathChanged();
    emit reloaded();
    return true;
}

bool FilterEditorDocument::revert(QWidget* window)
{
    if (!m_path.empty())
        return read(m_path, window);
    // An untitled document has no file to read again, so a new engine object takes the place of
    // the edited one. The path stays empty, hence no pathChanged.
    if (const auto filters = service())
        m_pFilter = filters->Create(textsOf(traits().kind).untitled);
    setDocumentEdited(false);
    emit reloaded();
    return true;
}

QString FilterEditorDocument::displayName() const
{
    return m_path.empty() ? untitledName() : ToQString(m_path.stem());
}

QString FilterEditorDocument::untitledName() const
{
    return qLocalString(textsOf(traits().kind).unnamedKey);
}

void FilterEditorDocument::setDocumentEdited(bool edited)
{
    // Setting the same state again emits nothing, so listeners hear only real changes.
    if (edited == m_edited)
        return;
    m_edited = edited;
    emit editedChanged(edited);
}

QString FilterEditorDocument::GetParam(Parameter id, std::uint32_t modifier) const
{
    return m_pFilter ? ToQString(m_pFilter->text(id, modifier)) : QString();
}

int FilterEditorDocument::GetParamInt(Parameter id, std::uint32_t modifier) const
{
    return m_pFilter ? m_pFilter->number(id, modifier) : 0;
}

// Changes the engine's object only. The edited flag is separate and has to be set through
// setDocumentEdited.
void FilterEditorDocument::SetParam(Parameter id, const QString& value, std::uint32_t modifier)
{
    // A value that the engine refuses leaves the setting as it was, as the page shows when it loads again.
    if (m_pFilter)
        std::ignore = m_pFilter->SetParameter(id, modifier, value.toStdString());
}

void FilterEditorDocument::SetParamInt(Parameter id, int value, std::uint32_t modifier)
{
    // The engine takes settings as text, so 36 is passed as "36".
    SetParam(id, QString::number(value), modifier);
}

FilterEditorDocument::SaveResult FilterEditorDocument::saveDocument(QWidget* window)
{
    // Tested first, because the check for the user's folder below needs a file that may be written
    // in place.
    if (m_path.empty() || IsBuiltInFilter())
        return saveDocumentAs(window);
    if (!IsCustomFilter() && !ConfirmSavingOutsideFolders(textsOf(traits().kind).kindKey, window))
        return SaveResult::Cancelled;
    if (!write(m_path, window))
        return SaveResult::Failed;
    m_files.filesDidChange();
    emit saved();
    return SaveResult::Saved;
}

FilterEditorDocument::SaveResult FilterEditorDocument::saveDocumentAs(QWidget* window)
{
    SaveAsController sheet(traits(), m_path, window);
    if (sheet.exec() != QDialog::Accepted)
        return SaveResult::Cancelled;
    const CPath chosen = sheet.fileURL();
    // Written before the path is taken over, so after a failure the document still belongs to its
    // former file.
    if (!write(chosen, window))
        return SaveResult::Failed;
    m_path = chosen;
    emit pathChanged();
    // displayName comes from m_path, so this and the favourite below already use the new name.
    m_files.setCurrentItem(displayName());
    m_files.filesDidChange();
    if (m_basedOnFav)
        m_files.addToFavorites(displayName());
    emit saved();
    return SaveResult::Saved;
}

bool FilterEditorDocument::write(const CPath& path, QWidget* window)
{
    // Must precede Save, or values still in the window's fields would be missing from the file.
    emit willWrite();
    const auto filters = service();
    // A missing filter or service counts as a failed save and is reported the same way.
    const Status saved = m_pFilter && filters ? filters->Save(*m_pFilter, path.utf8()) : Status::Failed;
    if (saved != Status::Ok) {
        ReportCannotSave(path, saved, window);
        return false;
    }
    setDocumentEdited(false);
    return true;
}
