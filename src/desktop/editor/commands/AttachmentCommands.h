/*
 * Ties a set of private attachment, figure and link commands to one ReferenceEditor. The On…
 * methods take no arguments and return nothing, and the const predicates answer yes or no, so both
 * work from what the editor holds at the time of the call. The constructor is the sole public
 * member.
 */
#pragma once

#include <QObject>

class CPdfFieldHelper;
class CStyledString;
class QMLinkToPdfItemView;
class ReferenceEditor;

// Handles the commands for an editor's attachments, figure and addresses, on its field table, which owns it.
class AttachmentCommands : public QObject {
public:
    explicit AttachmentCommands(ReferenceEditor& editor);

private:
    void OnLinkToPDF();
    void OnOpenLinkPDF();
    void OnSaveAttachmentAs();
    void OnRenameAttachment();
    void OnRenamePDFs();
    void OnConvertPDFLinks();
    void OnReferencesAttachFigure();
    void OnReferencesOpenFigure();
    void OnReferencesConvertFigures();
    void OnOpenLink();
    void OnOpenURLLink();

    bool canAttach() const;
    bool hasAttachments() const;
    bool opensPdf() const;
    bool canSaveAttachmentAs() const;
    bool canRenameAttachment() const;
    bool canRenamePdfs() const;
    bool canConvertPDFLinks() const;
    bool hasFigure() const;
    bool canConvertFigures() const;
    bool hasLink() const;

    std::vector<int> indexesOf(const std::vector<std::wstring>& linkTexts) const;
    const CStyledString& links() const;
    CPdfFieldHelper& helper() const;
    QMLinkToPdfItemView& icons() const;
    void tell(const char* title, std::wstring text) const;

    // Held by reference: it can't be null or changed later, and the editor must outlive this
    // object.
    ReferenceEditor& m_editor;
};
