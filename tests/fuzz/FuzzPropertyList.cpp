/*
 * Reads the bytes as a property list, once whole and once for two keys alone, and checks that the
 * readings agree and that a value written out can be read again.
 */
#include "fuzz/FuzzTargets.h"
#include "platform/settings/PropertyList.h"

namespace Fuzz {

void PropertyList(std::string_view bytes)
{
    using namespace Platform::PropertyList;
    // Shares the caller's bytes without copying them, so they must outlive this array.
    const QByteArray text = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    const QVariant value = Read(text);
    const QVariantMap some = ReadKeys(text, {"Contents", "Title"});
    Check(value.isValid() || some.isEmpty(), "a part of a malformed list is read");
    if (value.typeId() == QMetaType::QVariantMap) {
        for (const QString key : {"Contents", "Title"}) {
            const QVariant whole = value.toMap().value(key);
            // Only strings are compared; a key with a value of another type, or none, passes.
            Check(whole.typeId() != QMetaType::QString || some.value(key) == whole,
                  "a key read alone differs from the same key read with the rest");
        }
    }
    Check(!value.isValid() || Read(Write(value)).isValid(), "a list read and written again can't be read");
}

} // namespace Fuzz
