#pragma once

#include "services/IFilter.h"
#include "support/TemporaryFolder.h"
#include "support/web/LoopbackHttpServer.h"

#include <QProcess>

using ConnectionChanges = std::vector<std::pair<Quillmark::FilterParameter, std::string>>;

// A shipped connection with other settings.
CBasePtr<Quillmark::IFilter> ChangedConnection(std::string_view shippedName,
                                               const ConnectionChanges& changes);
// Saves it in the user's folder, where it hides a shipped one of that name.
void InstallConnection(Quillmark::IFilter& connection, const std::string& name);

// yaz-ztest, which speaks Z39.50 and SRU. A search for a number finds that many books.
class TestCatalogue {
public:
    TestCatalogue();
    ~TestCatalogue();

    const std::string& port() const { return m_port; }
    CBasePtr<Quillmark::IFilter> connection(ConnectionChanges changes = {}) const;
    // What the server says that it was asked.
    std::string log() const;

private:
    TemporaryFolder m_folder;
    std::string m_port;
    QProcess m_process;
};

// Answers as PubMed does below "/eutils" and as Crossref does below "/works".
//
// PubMed finds 120 articles, "Article 1" and so on, for any search but one for a DOI. It knows kPubMedDoi,
// and finds two articles for kAmbiguousDoi. Crossref knows that one and kCrossrefDoi. For each DOI
// "10.1000/update.N" PubMed has "Updated article N" of volume N.
class TestWebServices : public LoopbackHttpServer {
public:
    static constexpr const char* kPubMedDoi = "10.1000/article.1";
    static constexpr const char* kAmbiguousDoi = "10.1000/twice";
    static constexpr const char* kCrossrefDoi = "10.1000/a(b)+c";

    TestWebServices();

    CBasePtr<Quillmark::IFilter> pubMed() const;
    CBasePtr<Quillmark::IFilter> crossref() const;
    // In place of the shipped connections.
    void install() const;

    static Reply Answer(const Request& request);
};
