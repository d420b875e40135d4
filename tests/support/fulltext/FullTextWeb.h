#pragma once

#include "support/web/LoopbackHttpServer.h"

#include <array>
#include <memory>
#include <string>

// The web as find full text sees it, on this machine, each site on a loopback address of its own so that
// hosts and domains differ, and each counting what it was asked:
//
// - the DOI resolver sends any DOI, 10.1000/NAME, to the publisher's landing page of NAME;
// - the publisher's landing page names its PDF at the PDF host for indexers (citation_pdf_url); "abstract-N"
//   is a landing page without a PDF, "protected-N" names a PDF that needs the PDF host's cookie, "excluded"
//   is sent on to the excluded host, "elsewhere-N" names the PDF that the test gives, "chain-N" names the
//   page "chain-N+1" as its PDF; names that it doesn't know are not found;
// - the PDF host gives a PDF for any name, and behind /protected only with the cookie that /signin sets;
// - PubMed's ELink knows every PMID, whose PDF is at the PDF host, and ESearch finds PMID 777 for a first
//   author, and each PMID for itself;
// - the links service, once switched on, describes itself, gives rules, refuses full-text links until its
//   session page was asked for, and then knows none, but gives the resolver's OpenURL link for every record;
// - the resolver answers an OpenURL asked for XML with the record's PDF at the PDF host.
//
// install() writes the shipped rules with these addresses as the user's own, with the delays given.
class FullTextWeb {
public:
    enum Host { kPublisher, kPdfs, kDoi, kPubMed, kExcluded, kLinks, kResolver, kHostCount };

    explicit FullTextWeb(int delayMs = 0);

    void install() const;
    std::string origin(Host host) const;
    int requests(Host host) const { return static_cast<int>(m_servers[host]->requests.size()); }
    const std::vector<LoopbackHttpServer::Request>& asked(Host host) const
    {
        return m_servers[host]->requests;
    }
    int mostOpen(Host host) const { return m_servers[host]->mostOpen; }
    void clear();
    // Each answer takes that long.
    void setReplyDelay(int ms) { m_replyDelayMs = ms; }
    // Each answer of the links service takes that long.
    void setLinksDelay(int ms) { m_linksDelayMs = ms; }
    void startLinksService() { m_linksService = true; }
    // The address that the links service's description names for its calls, in place of its own.
    void setLinksEndpoint(std::string address) { m_linksEndpoint = std::move(address); }
    // The PDF that the landing pages "elsewhere-N" name.
    void setElsewherePdf(std::string address) { m_elsewherePdf = std::move(address); }

    static QByteArray Pdf(const QString& name);

private:
    LoopbackHttpServer::Reply answer(Host host, const LoopbackHttpServer::Request& request) const;
    LoopbackHttpServer::Reply answerLinks(const LoopbackHttpServer::Request& request) const;

    int m_delayMs;
    int m_replyDelayMs = 0;
    int m_linksDelayMs = 0;
    bool m_linksService = false;
    std::string m_elsewherePdf;
    std::string m_linksEndpoint;
    std::array<std::unique_ptr<LoopbackHttpServer>, kHostCount> m_servers;
};
