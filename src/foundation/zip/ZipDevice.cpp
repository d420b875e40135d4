/*
 * Gives minizip the table of I/O callbacks it works through, once for an open QIODevice and once
 * for a CFileReplacement. The target travels as the table's opaque pointer, the open callback
 * hands that pointer back as the stream, and the later callbacks cast it to its real type. Nothing
 * here opens, closes or owns the target, so it must outlive the zip handle made with the table.
 */
#include "foundation/zip/ZipDevice.h"

#include <QIODevice>

namespace {

QIODevice& deviceOf(voidpf stream)
{
    return *static_cast<QIODevice*>(stream);
}

// Turns the three origins into an absolute offset before checking it. In a device of 100 bytes at
// position 90, 10 from the current position gives 100, the end, which is accepted; 11 gives 101
// and returns -1 without moving the device.
long seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    QIODevice& device = deviceOf(stream);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        offset += device.pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        offset += device.size();
    // A damaged archive can name any offset.
    return offset <= static_cast<ZPOS64_T>(device.size()) && device.seek(static_cast<qint64>(offset)) ? 0
                                                                                                      : -1;
}

uLong read(voidpf, voidpf stream, void* buffer, uLong size)
{
    // QIODevice reports an error as -1, which would turn into a huge count in the unsigned result.
    // As 0 it is a short read.
    return std::max<qint64>(0, deviceOf(stream).read(static_cast<char*>(buffer), size));
}

uLong write(voidpf, voidpf stream, const void* buffer, uLong size)
{
    // A failed write becomes 0 for the same reason; minizip sees the failure because the count
    // differs from the size it asked for.
    return std::max<qint64>(0, deviceOf(stream).write(static_cast<const char*>(buffer), size));
}

} // namespace

zlib_filefunc64_def ZipFunctionsFor(QIODevice& device)
{
    return {
        .zopen64_file = [](voidpf opaque, const void*, int) { return opaque; },
        .zread_file = read,
        .zwrite_file = write,
        .ztell64_file = [](voidpf, voidpf stream) -> ZPOS64_T { return deviceOf(stream).pos(); },
        .zseek64_file = seek,
        .zclose_file = [](voidpf, voidpf) { return 0; },
        // Asked only after a short read, and an archive never ends in the middle of a number.
        .zerror_file = [](voidpf, voidpf) { return 1; },
        .opaque = &device,
    };
}

zlib_filefunc64_def ZipFunctionsFor(CFileReplacement& file)
{
    // Static, so that the lambdas below can use it without a capture; with one they would not
    // convert to plain function pointers.
    static constexpr auto fileOf = [](voidpf stream) -> CFileReplacement& {
        return *static_cast<CFileReplacement*>(stream);
    };
    return {
        .zopen64_file = [](voidpf opaque, const void*, int) { return opaque; },
        .zread_file = [](voidpf, voidpf, void*, uLong) -> uLong { return 0; },
        .zwrite_file = [](voidpf, voidpf stream, const void* buffer, uLong size) -> uLong {
            // All or nothing: a partial count is never reported.
            return fileOf(stream).write({static_cast<const char*>(buffer), size}) ? size : 0;
        },
        .ztell64_file = [](voidpf, voidpf stream) -> ZPOS64_T { return fileOf(stream).position(); },
        .zseek64_file = [](voidpf, voidpf stream, ZPOS64_T offset, int origin) -> long {
            const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                               : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                                  : SEEK_SET;
            return fileOf(stream).seek(static_cast<std::int64_t>(offset), whence) ? 0 : -1;
        },
        .zclose_file = [](voidpf, voidpf) { return 0; },
        .zerror_file = [](voidpf, voidpf stream) { return fileOf(stream).ok() ? 0 : 1; },
        .opaque = &file,
    };
}
