/*
 * Keeps one map for the whole program, guarded by a mutex that both methods hold while they use
 * it.
 */
#include "desktop/pdf/view/PdfPasswords.h"

#include <QHash>

#include <mutex>

namespace {

std::mutex gMutex;

QHash<QString, QByteArray>& passwords()
{
    static QHash<QString, QByteArray> given;
    return given;
}

} // namespace

void PdfPasswords::remember(const QString& path, const QByteArray& password)
{
    const std::scoped_lock lock(gMutex);
    // Replaces an earlier password of the path.
    passwords().insert(path, password);
}

QByteArray PdfPasswords::of(const QString& path)
{
    const std::scoped_lock lock(gMutex);
    return passwords().value(path);
}
