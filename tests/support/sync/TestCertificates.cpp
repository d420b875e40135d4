/*
 * Builds a short-lived certificate authority and server certificate by running openssl in a
 * temporary folder. Each step of the constructor needs the files of those before it: the
 * authority, the server's key and signing request, the signed certificate, and last the joined
 * file that server() names.
 */
#include "support/sync/TestCertificates.h"

#include <QFile>
#include <QProcess>

#include <stdexcept>

TestCertificates::TestCertificates()
{
    const auto path = [&](const char* name) { return (m_folder / name).qstring(); };
    // With -nodes the keys are not encrypted, so openssl does not stop to ask for a passphrase.
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
             "2", "-subj", "/CN=Quillmark Test Authority", "-keyout", path("authority.key"), "-out",
             path("authority.pem")});
    openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
             "/CN=127.0.0.1", "-keyout", path("server.key"), "-out", path("server.csr")});
    // TLS clients match an IP address against the alternative names, so the common name alone
    // would not do.
    QFile extensions(path("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the certificate's extensions");
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    extensions.close();
    openssl({"x509", "-req", "-in", path("server.csr"), "-CA", path("authority.pem"), "-CAkey",
             path("authority.key"), "-CAcreateserial", "-days", "2", "-extfile", path("server.ext"), "-out",
             path("server.crt")});
    QFile joined(server());
    QFile certificate(path("server.crt")), key(path("server.key"));
    if (!joined.open(QIODevice::WriteOnly) || !certificate.open(QIODevice::ReadOnly) ||
        !key.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot join the server's certificate and key");
    joined.write(key.readAll() + certificate.readAll());
}

void TestCertificates::openssl(const QStringList& arguments) const
{
    QProcess tool;
    tool.start("openssl", arguments);
    // The wait also fails when the program could not be started, so a missing openssl throws here
    // too.
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + tool.readAllStandardError().toStdString());
}
