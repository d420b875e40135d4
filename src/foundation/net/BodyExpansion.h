#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>

namespace QMURL {

// Expands a reply's compressed body as it arrives. Qt expands one only where it asked for one itself, and
// then takes a stream that was cut short for a whole one, as the end of a reply without a length would be:
// a fetch asks for it with kAcceptEncoding and expands it here, knowing where the stream ends. As Qt did, a
// body that expands more than 40-fold past its first 10 MB fails, and none of it is taken before that much
// has been expanded or the body has ended.
class BodyExpansion {
public:
    static constexpr const char* kAcceptEncoding = "gzip, deflate";
    // Takes expanded bytes; false to stop.
    using Take = std::function<bool(QByteArrayView)>;

    // Whether a body of that Content-Encoding can be read: none, or one of those asked for.
    static bool IsReadable(const QByteArray& encoding);
    // Whether it must be expanded.
    static bool IsCompressed(const QByteArray& encoding);

    explicit BodyExpansion(const QByteArray& encoding);
    ~BodyExpansion();

    // False where the bytes aren't the stream, expand beyond the bound, or the taker stopped.
    bool expand(QByteArrayView bytes, const Take& take);
    // At the body's end: what is still held; false where the stream hadn't ended.
    bool finish(const Take& take);

private:
    class Stream;
    bool handOn(const Take& take);

    std::unique_ptr<Stream> m_stream;
    bool m_deflate;
    bool m_handed = false;
    qint64 m_given = 0;
    QByteArray m_held;
};

} // namespace QMURL
