/*
 * Loads the complete rules from the first of three sources that yields them, and reads the service
 * list and the DOI section itself. Files and Base64 text both become a tree that InitFromTree
 * hands to each section in turn, stopping at the first that fails. A source that fails midway may
 * already have overwritten some sections, so the members are fit to read only after a load
 * returned true.
 */
#include "desktop/fulltext/rules/ScrapingRules.h"

#include "platform/Folders.h"

#include <QByteArray>
#include <QFileInfo>

#include <map>

using namespace Rules;

namespace {

// Keywords are compared exactly, capitals included. kNoService and kGetSignatures have none, so a
// document can't ask for them.
const std::map<std::wstring, ScrapingRules::ServiceType, std::less<>> kServiceKeywords = {
    {L"CIX Links", ScrapingRules::kCIXLinks},
    {L"CIX OpenURL", ScrapingRules::kOpenURL},
    {L"PubMed ELink", ScrapingRules::kPubMedELink},
    {L"PubMed PMID ESearch", ScrapingRules::kPubMedPmid},
    {L"PubMed Plain ESearch", ScrapingRules::kPubMedPlain},
    {L"DOI", ScrapingRules::kDOI},
};

} // namespace

// The query is required. Either label list may be empty, but one faulty label in it fails the
// section.
bool ScrapingRules::DoiRules::Init(const CXMLTree& tree)
{
    return query.Init(tree, L"fulltext-rules.doi.query-url") &&
           InitOrderedStringList(tree, L"fulltext-rules.doi.field-labels.leading-field-labels.field-label",
                                 leadingLabels) &&
           InitOrderedStringList(tree, L"fulltext-rules.doi.field-labels.trailing-field-labels.field-label",
                                 trailingLabels);
}

CPath ScrapingRules::LocalRulesFile()
{
    return CPath(Platform::Folders::applicationData()) / L"Quillmark" / L"FullTextRules.7.xml";
}

CPath ScrapingRules::ShippedRulesFile()
{
    return CPath(Platform::Folders::resources()) / L"FullText" / L"FullTextRules.xml";
}

bool ScrapingRules::Init(const std::string& base64)
{
    // Rules that fail to load, however they fail, are rules that didn't load: the run that wanted them ends.
    try {
        // A source that returns false gives way to the next; an exception goes straight to the
        // catch, and the sources after it aren't tried.
        if (const CPath local = LocalRulesFile(); local.exists() && InitFromFile(local))
            return true;
        if (!base64.empty() && InitFromBase64(base64))
            return true;
        return InitFromFile(ShippedRulesFile());
    } catch (...) {
        return false;
    }
}

bool ScrapingRules::InitFromFile(const CPath& file)
{
    // Asked before the file is parsed, so one that is too large isn't read at all.
    if (QFileInfo(file.qstring()).size() > qint64(kMostBytes))
        return false;
    CXMLTree tree;
    return tree.set_file(file) && InitFromTree(tree);
}

bool ScrapingRules::InitFromBase64(const std::string& base64)
{
    // The service may break its text into lines, as XML's base64 usually is.
    QByteArray text = QByteArray::fromStdString(base64);
    // Has to come before decoding, which is told to abort on any character outside the alphabet.
    text.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    // Four characters carry three bytes, so the decoded size is known before memory is taken for
    // it. Dividing first keeps the product from overflowing.
    if (size_t(text.size()) / 4 * 3 > kMostBytes)
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return false;
    CXMLTree tree;
    return tree.set_buffer(decoded.decoded.toStdString()) && InitFromTree(tree);
}

bool ScrapingRules::InitFromTree(const CXMLTree& tree)
{
    return InitServices(tree) && domainAccess.Init(tree) && openurl.Init(tree) && doi.Init(tree) &&
           pubmed.Init(tree) && signatures.Init(tree);
}

// More lenient than the other ordered lists: an unknown type or an order below 1 is skipped, and
// of two services with the same order the first stays. Orders 3, 1, 2 are run as 1, 2, 3. Only a
// list with no usable service fails.
bool ScrapingRules::InitServices(const CXMLTree& tree)
{
    std::map<long, ServiceType> ordered;
    for (const CElement& element : tree.select(L"fulltext-rules.services.service")) {
        const long order = Number(element.attribute(L"order"));
        const auto type = kServiceKeywords.find(element.attribute(L"type"));
        if (order > 0 && type != kServiceKeywords.end())
            ordered.emplace(order, type->second);
    }
    services.clear();
    for (const auto& [order, type] : ordered)
        services.push_back(type);
    return !services.empty();
}
