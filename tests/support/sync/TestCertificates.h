#pragma once

#include "support/TemporaryFolder.h"

#include <QString>

// A certificate authority of the test's own and a certificate for 127.0.0.1 that it signed, made with the
// openssl tool. Trusting the authority is the test's business (Web::SoapConnection::TrustAuthorities).
class TestCertificates {
public:
    TestCertificates();

    // The authority's certificate, in PEM.
    QString authority() const { return (m_folder / "authority.pem").qstring(); }
    // The server's certificate and key, in one PEM file.
    QString server() const { return (m_folder / "server.pem").qstring(); }

private:
    void openssl(const QStringList& arguments) const;

    TemporaryFolder m_folder;
};
