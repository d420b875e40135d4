#pragma once

#include "engine/store/Library.h"
#include "engine/store/files/FilesInDoubt.h"
#include "services/IImageCollection.h"

#include <optional>

namespace Engine {

// A handle on a library's figures.
class ImageCollection final : public CBaseObject<Quillmark::IImageCollection> {
public:
    explicit ImageCollection(Library& library) : m_library(&library) {}

    Status AddFigure(std::string_view path, std::string& key) override;
    Status RemoveFigures(std::span<const std::string> keys, std::string_view kept) override;
    Status GetFigurePath(std::string_view key, std::string& path) const override;

private:
    void note(const FileLink& figure);

    CBasePtr<Library> m_library;
    // What the edits have added and replaced since the last RemoveFigures.
    std::optional<FilesInDoubt> m_doubts;
};

} // namespace Engine
