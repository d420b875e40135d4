#pragma once

#include <memory>
#include <string>

// An XML answer from a web server, asked with XPath. Entities are left as they are and nothing is fetched.
class XPathDocument {
public:
    // The steps that the questions of one document may take between them. An answer of a resolver takes a
    // few for each of its elements; an expression of the rules that asks of every element about every other
    // would take the square of a page's elements, and hours of the window for a page of a few megabytes.
    static constexpr unsigned long kMostSteps = 20'000'000;

    explicit XPathDocument(const std::string& bytes);
    ~XPathDocument();
    XPathDocument(const XPathDocument&) = delete;
    XPathDocument& operator=(const XPathDocument&) = delete;

    explicit operator bool() const { return m_document != nullptr; }

    // The text of what the expression selects, several nodes one to a line. False when it can't be evaluated,
    // selects nothing, or would take more steps than the document has left.
    bool text(const std::wstring& expression, std::wstring& out) const;

private:
    struct _xmlDoc* m_document = nullptr;
    struct _xmlXPathContext* m_context = nullptr;
};
