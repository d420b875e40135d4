#pragma once

#include "engine/store/files/DataFolder.h"
#include "engine/store/files/FileNaming.h"

namespace Engine {

// Changes the links of one record's File Attachments field, as IPdfCollection describes. It adds files to the
// data folder and removes none.
class LinkEditor {
public:
    using FieldTexts = Quillmark::IPdfCollection::FieldTexts;
    using Counts = Quillmark::LinkCounts;

    static constexpr int kLinkLimit = 45;

    // `placing` is told of each file's link before the file is made.
    LinkEditor(const DataFolder& folder, std::string_view fieldText, DataFolder::Placing placing = {});

    std::string fieldText() const { return FileLink::FieldText(m_links); }
    // The links of the files that it has added.
    std::span<const FileLink> added() const { return m_added; }

    void add(const Quillmark::IPdfCollection::Source& source, bool relative, const FileNaming& naming,
             const FieldTexts& record);
    void remove(int index);
    void makeRelative(const FileNaming& naming, const FieldTexts& record, Counts& counts);
    void rename(int index, std::string_view name);
    // With no indexes, all.
    void renameAfterFields(std::span<const int> indexes, const FileNaming& naming, const FieldTexts& record,
                           Counts& counts);

private:
    FileLink& at(int index);
    FileLink noteAdded(FileLink link);
    std::string newNameFor(const std::string& name, const FileNaming& naming, const FieldTexts& record) const;
    // "stem.pdf", or "stem-2.pdf" when another link than `except` has that name.
    std::string freeName(const std::string& stem, const FileLink* except) const;

    const DataFolder& m_folder;
    std::vector<FileLink> m_links;
    std::vector<FileLink> m_added;
    DataFolder::Placing m_placing;
};

} // namespace Engine
