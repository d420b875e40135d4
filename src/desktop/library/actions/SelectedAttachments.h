#pragma once

#include "foundation/files/CPath.h"
#include "foundation/record/QMRecord.h"
#include "services/RecordId.h"

#include <QObject>

class CPdfFieldHelper;
class ILibraryWindow;
class IReferenceEditor;

// The files, figure and addresses of the selected reference. A record that has a window open is changed
// through it, so that the change joins the user's pending edits. Any other is stored at once, and Quick Edit
// takes that in.
class SelectedAttachments : public QObject {
public:
    explicit SelectedAttachments(ILibraryWindow& library);

    bool canAttach() const;
    void attachFiles(const RecordId& id, const std::vector<CPath>& files);

private:
    using LinkChange = std::function<bool(CPdfFieldHelper&, CStyledString& links, const QMRecord&)>;

    void handleAttachCommands();
    void handleOpenCommands();
    // Read once for all the commands' states, without what is being typed; empty when nothing is selected.
    const QMRecord& selectedRecord() const;
    // With every pending edit, for a command that runs on a field that is typed in.
    QMRecord recordAsEdited() const;
    const CStyledString& selectedLinks() const { return selectedRecord().GetField(Field::FileAttachments); }
    CPdfFieldHelper linkHelper() const;
    IReferenceEditor* openEditor(const RecordId& id) const;
    IReferenceEditor* openWindow(const RecordId& id) const;
    void changeLinks(const RecordId& id, const LinkChange& change);
    void OnLinkToPDF();
    void OnReferencesAttachFigure();

    ILibraryWindow& m_library;
    mutable QMRecord m_selected;
    mutable std::optional<std::uint64_t> m_selectedAt;
};
