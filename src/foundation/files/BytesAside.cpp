/*
 * Appends bytes to one growing store, a temporary file or else a string, and reads them back by
 * the offset that append returned.
 */
#include "foundation/files/BytesAside.h"

#include "foundation/files/CSystemPath.h"

#include <QTemporaryFile>

#include <unistd.h>

#include <cerrno>
#include <stdexcept>

BytesAside::BytesAside(QString name) : m_name(std::move(name)) {}

// Defined here, where QTemporaryFile is a complete type, as the unique_ptr needs.
BytesAside::~BytesAside() = default;

qint64 BytesAside::append(std::string_view bytes)
{
    // Tried once only, so that the bytes never end up split between memory and a file.
    if (!std::exchange(m_tried, true)) {
        auto file = std::make_unique<QTemporaryFile>(
            (CSystemPath(CSystemPath::user_temp) / (m_name + "-XXXXXX")).qstring());
        if (file->open())
            m_file = std::move(file);
    }
    const qint64 offset = m_size;
    if (!m_file) {
        // Flushed each time, because read goes to the descriptor, past Qt's buffer.
        m_held += bytes;
    } else if (m_file->write(bytes.data(), std::ssize(bytes)) != std::ssize(bytes) || !m_file->flush()) {
        throw std::runtime_error("The copied data can't be kept: " + m_file->errorString().toStdString());
    }
    m_size += std::ssize(bytes);
    return offset;
}

void BytesAside::read(qint64 offset, char* into, std::size_t size) const
{
    if (!m_file) {
        m_held.copy(into, size, static_cast<std::size_t>(offset));
        return;
    }
    for (std::size_t done = 0; done < size;) {
        // pread leaves the file's position alone, so readers don't disturb each other.
        const ssize_t read =
            ::pread(m_file->handle(), into + done, size - done, static_cast<off_t>(offset + done));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            throw std::runtime_error("The copied data can't be read.");
        done += static_cast<std::size_t>(read);
    }
}
