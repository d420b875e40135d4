/*
 * Checks a detached signature over a whole file with OpenSSL and answers only yes or no. The key
 * and the signature are read into memory, the file is mapped, and the key's type decides whether
 * its bytes or their digest are verified. A file that can't be opened gives the same false as a
 * signature that doesn't match, so callers can't tell them apart.
 */
#include "desktop/updates/PackageSignature.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

// Carries the OpenSSL free function in its type, so the unique_ptrs below release their objects on
// every return.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* object) const
    {
        Free(object);
    }
};

QByteArray contentsOf(const CPath& file)
{
    QFile in(file.qstring());
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

} // namespace

bool IsSignedBy(const CPath& file, const CPath& signature, const CPath& key)
{
    const QByteArray pem = contentsOf(key);
    const QByteArray sig = contentsOf(signature);
    if (pem.isEmpty() || sig.isEmpty())
        return false;
    // The BIO reads from `pem` without copying it, so `pem` has to outlive it.
    std::unique_ptr<BIO, Deleter<BIO_free>> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>> publicKey(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!publicKey)
        return false;

    QFile in(file.qstring());
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // An Ed25519 signature covers the message in one piece, so the file is mapped rather than read.
    const qint64 size = in.size();
    // A mapping of zero bytes fails, so an empty file gets a non-null pointer to nothing and is
    // still verified. The mapping lasts only as long as `in` stays open.
    const uchar* bytes = size > 0 ? in.map(0, size) : reinterpret_cast<const uchar*>("");
    if (!bytes)
        return false;

    std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>> context(EVP_MD_CTX_new());
    const bool rawMessage = EVP_PKEY_get_id(publicKey.get()) == EVP_PKEY_ED25519 ||
                            EVP_PKEY_get_id(publicKey.get()) == EVP_PKEY_ED448;
    if (EVP_DigestVerifyInit(context.get(), nullptr, rawMessage ? nullptr : EVP_sha256(), nullptr,
                             publicKey.get()) != 1)
        return false;
    // Only 1 means a match; 0 is a mismatch and a negative value another error.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(sig.constData()),
                            static_cast<size_t>(sig.size()), bytes, static_cast<size_t>(size)) == 1;
}
