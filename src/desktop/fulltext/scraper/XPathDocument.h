#pragma once

#include <memory>
#include <string>

// An XML answer from a web server, asked with XPath. Entities are left as they are and nothing is fetched.
class XPathDocument {
public:
    explicit XPathDocument(const std::string& bytes);
    ~XPathDocument();
    XPathDocument(const XPathDocument&) = delete;
    XPathDocument& operator=(const XPathDocument&) = delete;

    explicit operator bool() const { return m_document != nullptr; }

    // The text of what the expression selects, several nodes one to a line. False when it can't be evaluated
    // or selects nothing.
    bool text(const std::wstring& expression, std::wstring& out) const;

private:
    struct _xmlDoc* m_document = nullptr;
};
