#pragma once

#include <QString>

#include <memory>
#include <string>
#include <string_view>

class QTemporaryFile;

// Bytes kept aside in a temporary file of the user's for as long as something holds them, such as what is
// on the clipboard, so that they take no memory; read back by offset, by several threads at once. Without
// such a file they stay in memory.
class BytesAside {
public:
    // The file's name in the user's temporary folder begins with `name`; it is made with the first bytes.
    explicit BytesAside(QString name);
    ~BytesAside();

    qint64 size() const { return m_size; }
    // Returns where they begin. Throws when they can't be kept.
    qint64 append(std::string_view bytes);
    // Of what was appended, `size` bytes from `offset`. Throws when they can't be read.
    void read(qint64 offset, char* into, std::size_t size) const;

private:
    QString m_name;
    std::unique_ptr<QTemporaryFile> m_file;
    bool m_tried = false;
    std::string m_held;
    qint64 m_size = 0;
};
