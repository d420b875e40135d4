#pragma once

#include "engine/import/files/FieldTemplate.h"
#include "foundation/files/CPath.h"
#include "services/IFilter.h"

#include <map>
#include <mutex>

namespace Engine {

// An import filter or a connection in memory. FilterXml.h has the form of its file.
class FilterFile final : public CBaseObject<Quillmark::IFilter> {
public:
    using Parameter = Quillmark::FilterParameter;

    struct Row {
        std::string tag;
        FieldTemplate fields;
    };

    struct Contents {
        std::map<std::pair<Parameter, std::uint32_t>, std::string> parameters;
        std::map<RefType, std::map<int, Row>> templates;
        std::map<std::string, int> tagIndentations;
        std::vector<Parameter> secretsInKeychain;
    };

    // Throws NotFound, ConversionError for what is no filter, or BadVersion.
    static CBasePtr<FilterFile> Load(const CPath& path);
    // One that was not read: it answers its name and path, and to everything else why.
    static CBasePtr<FilterFile> Refused(const CPath& path, Status why);
    // The engine makes every IFilter.
    static const FilterFile& Of(const IFilter& filter) { return static_cast<const FilterFile&>(filter); }

    // Makes it a filter that has no file yet.
    void detach(std::string_view name);
    void save(const CPath& path);
    const Contents& contents() const { return m_contents; }

    Status GetParameter(Parameter id, std::uint32_t modifier, std::string& value) const override;
    Status SetParameter(Parameter id, std::uint32_t modifier, std::string_view value) override;

private:
    // Where the keychain holds a secret. It names the server, so that no file can have another's sent to it.
    struct KeychainItem {
        QString server, account;
    };

    std::optional<std::string> valueOf(Parameter id, std::uint32_t modifier) const;
    std::optional<std::string> storedValueOf(Parameter id, std::uint32_t modifier) const;
    const Row* rowAt(std::uint32_t modifier) const;
    void setTagIndentation(std::uint32_t index, std::string_view spaces);
    // The different tags of the templates, sorted. Kept until the templates change: the pages ask for each
    // tag by its place, and a file may have tens of thousands.
    const std::vector<std::string>& tags() const;
    KeychainItem keychainItemOf(Parameter secret) const;
    void moveSecretsToKeychain(Contents& written);

    std::string m_name;
    CPath m_path;
    Status m_refusal = Status::Ok;
    Contents m_contents;
    std::map<Parameter, KeychainItem> m_savedSecrets; // Read only when they are asked for.
    mutable std::mutex m_tagsLock;
    mutable std::optional<std::vector<std::string>> m_tags;
};

} // namespace Engine
