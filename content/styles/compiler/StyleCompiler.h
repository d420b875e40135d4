#pragma once

#include "StyleSettings.h"
#include "engine/types/BuiltInTypes.h"
#include "foundation/files/CPath.h"

// Reads the source of a style (see ../README.md). Throws std::runtime_error with the place of a mistake.
class StyleCompiler {
public:
    explicit StyleCompiler(Engine::BuiltInTypes types) : m_types(std::move(types)) {}

    Orvane::BibStyleRec compile(const CPath& source) const;

private:
    void apply(Orvane::BibStyleRec& style, std::string_view section, std::string_view name,
               std::string_view value) const;
    void setTemplate(Orvane::TemplateMap& templates, std::string_view typeName, std::string_view text) const;

    void assign(bool& member, std::string_view value) const;
    void assign(std::int16_t& member, std::string_view value) const;
    void assign(std::wstring& member, std::string_view value) const;
    void assign(CStyledString& member, std::string_view value) const;
    void assign(Orvane::Groups& member, std::string_view value) const;
    void assign(Orvane::TemplateMap& member, std::string_view value) const;
    // "appearance", "bibliography", or the names of fields.
    void assign(Orvane::StyleSortRec& member, std::string_view value) const;
    // Between names | between two | before the last of more.
    void assign(std::vector<Orvane::AuthSeps>& member, std::string_view value) const;
    template <class Code>
    void assign(Code& member, std::string_view value, Choices choices) const;
    template <class Code>
    void assign(Orvane::Switchable<Code>& member, std::string_view value, Choices choices) const;

    Engine::BuiltInTypes m_types;
};
