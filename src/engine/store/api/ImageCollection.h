#pragma once

#include "engine/store/Library.h"
#include "services/IImageCollection.h"

namespace Engine {

// A handle on a library's figures.
class ImageCollection final : public CBaseObject<Quillmark::IImageCollection> {
public:
    explicit ImageCollection(Library& library) : m_library(&library) {}

    Status AddFigure(std::string_view path, std::string& key) override;
    Status RemoveFigure(std::string_view key) override;
    Status GetFigurePath(std::string_view key, std::string& path) const override;

private:
    CBasePtr<Library> m_library;
};

} // namespace Engine
