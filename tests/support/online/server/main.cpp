#include "support/online/TestServices.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    TestWebServices services;
    services.install();
    std::printf("PubMed %s, Crossref %s\n", services.address("/eutils").c_str(),
                services.address("/works").c_str());
    std::fflush(stdout);
    return application.exec();
}
