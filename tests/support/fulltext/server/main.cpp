#include "support/fulltext/FullTextWeb.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    FullTextWeb web;
    // --delay MS: each answer takes that long, to watch a run.
    if (const QStringList arguments = application.arguments();
        arguments.size() == 3 && arguments[1] == "--delay")
        web.setReplyDelay(arguments[2].toInt());
    web.install();
    std::printf("Publisher %s, PDFs %s, DOI %s, PubMed %s\n", web.origin(FullTextWeb::kPublisher).c_str(),
                web.origin(FullTextWeb::kPdfs).c_str(), web.origin(FullTextWeb::kDoi).c_str(),
                web.origin(FullTextWeb::kPubMed).c_str());
    std::fflush(stdout);
    return application.exec();
}
