/*
 * Parses an XML answer into a libxml2 tree and evaluates XPath expressions over it. The
 * constructor builds the tree and one evaluation context, text() asks its questions in that
 * context, and the destructor frees both.
 */
#include "desktop/fulltext/scraper/XPathDocument.h"

#include <QString>

#include <libxml/parser.h>
#include <libxml/xpath.h>

namespace {

std::wstring Wide(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)).toStdWString() : std::wstring();
}

// An expression that fails fails quietly: the caller falls back as it does for one that selects nothing.
void Ignore(void*, xmlErrorPtr) {}

} // namespace

XPathDocument::XPathDocument(const std::string& bytes)
{
    // Recovery isn't asked for, so an ill-formed answer gives no document; both pointers then stay
    // null and text() returns false.
    m_document = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!m_document)
        return;
    // One context for all the questions, so that they share its count of steps.
    m_context = xmlXPathNewContext(m_document);
    if (!m_context)
        return;
    m_context->opLimit = kMostSteps;
    m_context->error = Ignore;
}

XPathDocument::~XPathDocument()
{
    // The context refers to the document, so it is freed first.
    if (m_context)
        xmlXPathFreeContext(m_context);
    if (m_document)
        xmlFreeDoc(m_document);
}

bool XPathDocument::text(const std::wstring& expression, std::wstring& out) const
{
    out.clear();
    if (!m_context)
        return false;
    const QByteArray query = QString::fromStdWString(expression).toUtf8();
    const std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(query.constData()), m_context),
        xmlXPathFreeObject);
    if (!result)
        return false;
    // A string, number or boolean counts as an answer even when its text is empty; only a node set
    // can select nothing.
    if (result->type != XPATH_NODESET) {
        xmlChar* value = xmlXPathCastToString(result.get());
        out = Wide(value);
        xmlFree(value);
        return true;
    }
    if (!result->nodesetval || result->nodesetval->nodeNr == 0)
        return false;
    // Nodes holding "a", "" and "b" give "a\n\nb": an empty node keeps its line.
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
        // libxml2 allocates this text for the caller, hence xmlFree() once Wide() has copied it.
        xmlChar* value = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
        if (i > 0)
            out += L'\n';
        out += Wide(value);
        xmlFree(value);
    }
    return true;
}
