#include "support/fulltext/FullTextWeb.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    FullTextWeb web;
    web.install();
    std::printf("Publisher %s, PDFs %s, DOI %s, PubMed %s\n", web.origin(FullTextWeb::kPublisher).c_str(),
                web.origin(FullTextWeb::kPdfs).c_str(), web.origin(FullTextWeb::kDoi).c_str(),
                web.origin(FullTextWeb::kPubMed).c_str());
    std::fflush(stdout);
    return application.exec();
}
