/*
 * Expands a compressed HTTP body piece by piece with zlib and passes the result to the caller's
 * `take`. Output gathers in m_held until it exceeds 10 MiB, then goes out as it is made; finish
 * hands on the rest, if the stream reached its end. Holding back the start leaves room to begin
 * again when a "deflate" body turns out to have no header. The running totals of bytes in and out
 * stop a body that expands out of proportion.
 */
#include "foundation/net/BodyExpansion.h"

#include <zlib.h>

namespace QMURL {
namespace {

constexpr qint64 kChecksAfter = qint64(10) << 20;
constexpr qint64 kMostRatio = 40;
constexpr Bytef kGzipMagic = 0x1f;

QByteArray Plain(const QByteArray& encoding)
{
    return encoding.trimmed().toLower();
}

} // namespace

class BodyExpansion::Stream {
public:
    // Adding 32 makes zlib tell a gzip header from a zlib one by itself; negative window bits mean
    // raw deflate, with no header.
    explicit Stream(bool raw) : m_ok(inflateInit2(&m_zlib, raw ? -MAX_WBITS : MAX_WBITS + 32) == Z_OK) {}
    ~Stream() { inflateEnd(&m_zlib); }

    // Expands into `held`, handing it on once past the first bytes that aren't checked.
    bool expand(QByteArrayView bytes, QByteArray& held, const std::function<bool()>& handOn)
    {
        m_zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        m_zlib.avail_in = static_cast<uInt>(bytes.size());
        while (m_ok && m_zlib.avail_in > 0) {
            if (m_ended) {
                // Another member of a gzip stream; what follows the stream otherwise is no part of it.
                if (*m_zlib.next_in != kGzipMagic)
                    break;
                // The totals aren't reset, so the ratio is judged over all members together.
                inflateReset(&m_zlib);
                m_ended = false;
            }
            char out[64 * 1024];
            m_zlib.next_out = reinterpret_cast<Bytef*>(out);
            m_zlib.avail_out = sizeof out;
            const uInt before = m_zlib.avail_in;
            const int result = inflate(&m_zlib, Z_NO_FLUSH);
            m_in += before - m_zlib.avail_in;
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                return m_ok = false;
            m_ended = result == Z_STREAM_END;
            const qsizetype made = static_cast<qsizetype>(sizeof out - m_zlib.avail_out);
            m_out += made;
            // 11 MiB made from 256 KiB fails, as 40 times the input is 10 MiB; from 300 KiB it
            // passes. Tested before handing on, so the output that breaks the bound isn't
            // delivered.
            if (m_out > kChecksAfter && m_out > kMostRatio * m_in)
                return m_ok = false;
            held.append(out, made);
            if (m_out > kChecksAfter && !handOn())
                return false;
            // zlib can get no further with what it has; without this the loop could spin.
            if (result == Z_BUF_ERROR && made == 0)
                break;
        }
        return m_ok;
    }
    bool ended() const { return m_ended; }

private:
    z_stream m_zlib = {};
    bool m_ok;
    bool m_ended = false;
    qint64 m_in = 0, m_out = 0;
};

bool BodyExpansion::IsReadable(const QByteArray& encoding)
{
    const QByteArray plain = Plain(encoding);
    // A list such as "gzip, br" equals none of the names, so it isn't readable.
    return plain.isEmpty() || plain == "identity" || IsCompressed(plain);
}

bool BodyExpansion::IsCompressed(const QByteArray& encoding)
{
    const QByteArray plain = Plain(encoding);
    return plain == "gzip" || plain == "x-gzip" || plain == "deflate";
}

BodyExpansion::BodyExpansion(const QByteArray& encoding)
    : m_stream(std::make_unique<Stream>(false)), m_deflate(Plain(encoding) == "deflate")
{
}

BodyExpansion::~BodyExpansion() = default;

bool BodyExpansion::expand(QByteArrayView bytes, const Take& take)
{
    if (bytes.isEmpty())
        return true;
    const bool first = m_given == 0;
    m_given += bytes.size();
    const auto handOn = [&] { return this->handOn(take); };
    if (m_stream->expand(bytes, m_held, handOn))
        return true;
    // Some servers send a "deflate" stream without its header.
    if (!first || !m_deflate || m_handed)
        return false;
    // Only the first piece can be tried again, since earlier ones aren't kept, and only while
    // nothing was handed on. What the failed attempt made is dropped first.
    m_held.clear();
    m_stream = std::make_unique<Stream>(true);
    return m_stream->expand(bytes, m_held, handOn);
}

bool BodyExpansion::finish(const Take& take)
{
    // An empty body is complete. A stream cut short fails, and what is still held isn't handed on.
    return (m_given == 0 || m_stream->ended()) && handOn(take);
}

bool BodyExpansion::handOn(const Take& take)
{
    // Emptied before `take` runs, so no byte goes out twice. m_handed is set even if `take`
    // refuses, which keeps a refusal from starting the raw attempt.
    const QByteArray held = std::exchange(m_held, {});
    if (held.isEmpty())
        return true;
    m_handed = true;
    return take(held);
}

} // namespace QMURL
