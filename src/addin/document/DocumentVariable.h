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

private:
    Word::DocumentPtr m_document;
    std::wstring m_name;
};

// A variable that holds a value as XML, and is parsed once.
template <class Value>
class StoredSetting : private DocumentVariable {
public:
    using DocumentVariable::Delete; // What was read stays.
    using DocumentVariable::DocumentVariable;
    using DocumentVariable::Exists;

    const Value& Get()
    {
        if (!m_value)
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
