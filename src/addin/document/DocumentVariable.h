#pragma once

#include "citation/xml/CitationXml.h"
#include "wordapi/Word.h"

#include <optional>

namespace WT {

// A named text that travels with the document, unseen by the reader. Values are UTF-8.
class DocumentVariable {
public:
    DocumentVariable(Word::DocumentPtr document, std::wstring_view name)
        : m_document(std::move(document)), m_name(name)
    {
    }

    bool Exists() const { return m_document->Variables()->Exists(m_name); }
    // Empty when it doesn't exist.
    std::string GetValue() const;
    void SetValue(std::string_view value);
    void Delete();
    // Whether it holds what it held when it was last read, written or deleted here, for those who keep what
    // they parsed of it. Only an undo or a redo changes it behind the add-in's back, and either changes the
    // document's revision: it is read again only then.
    bool IsUnchanged() const;

private:
    std::string read() const;

    Word::DocumentPtr m_document;
    std::wstring m_name;
    mutable std::optional<std::string> m_known;
    mutable std::uint64_t m_knownRevision = 0;
};

// A variable that holds a value as XML, parsed once for as long as the variable holds that text.
template <class Value>
class StoredSetting : private DocumentVariable {
public:
    using DocumentVariable::Delete; // What was read stays, but for an undo that brings back another value.
    using DocumentVariable::DocumentVariable;
    using DocumentVariable::Exists;

    const Value& Get()
    {
        if (!m_value || !IsUnchanged())
            LoadXML(GetValue(), m_value.emplace());
        return *m_value;
    }
    void Update(Value value)
    {
        SetValue(StoreXML(value));
        m_value = std::move(value);
    }
    // Then read as the empty value.
    void Remove()
    {
        if (Exists())
            Delete();
        m_value.reset();
    }

private:
    std::optional<Value> m_value;
};

} // namespace WT
