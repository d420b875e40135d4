/*
 * Declares the handle through which the attachments of one library are edited. The methods that
 * take an Edit change that Edit and not the record, so the caller stores the text and then calls
 * UpdateFiles with the texts from before and after.
 */
#pragma once

#include "engine/store/Library.h"
#include "engine/store/files/FilesInDoubt.h"
#include "services/IPdfCollection.h"

#include <optional>

namespace Engine {

// Named only by reference here, so its header is needed just where the edits are carried out.
class LinkEditor;

// A handle on a library's attached files.
class PdfCollection final : public CBaseObject<Quillmark::IPdfCollection> {
public:
    explicit PdfCollection(Library& library) : m_library(&library) {}

    std::vector<LinkInfo> GetLinks(std::string_view fieldText) const override;
    int GetLinkLimit() const override;
    int GetMaxNameLength() const override;
    Status AddLink(const Source& source, bool relative, const Quillmark::RenameOptions& options,
                   const FieldTexts& record, Edit& edit) override;
    Status DeleteLink(int index, Edit& edit) override;
    Status MakeRelative(const FieldTexts& record, Edit& edit, Quillmark::LinkCounts& counts) override;
    Status RenameLink(int index, std::string_view name, Edit& edit) override;
    Status RenameLinks(std::span<const int> indexes, const Quillmark::RenameOptions& options,
                       const FieldTexts& record, Edit& edit, Quillmark::LinkCounts& counts) override;
    Status UpdateFiles(std::string_view oldText, std::string_view newText) override;
    Status FileChanged(int record, std::string_view link) override;

private:
    // Adds the Guard and the check that the library can be changed.
    Status change(Edit& edit, const std::function<void(LinkEditor&)>& action);
    // Lets exceptions through, so it has to be called inside a Guard.
    void edited(Edit& edit, const std::function<void(LinkEditor&)>& action);
    void note(const FileLink& link);

    CBasePtr<Library> m_library;
    // What the edits have made and given up since the last UpdateFiles.
    std::optional<FilesInDoubt> m_doubts;
};

} // namespace Engine
