#pragma once

#include <QByteArray>
#include <QVariant>

// XML property lists: a tree of bool, qlonglong, double, QString, QByteArray, QDateTime, QVariantList and
// QVariantMap, which comes back with the types that it was written with.
namespace Platform::PropertyList {

// The value in those types: any whole number as qlonglong, a QStringList as a QVariantList, and so on.
// Invalid for what has no such form; inside a list or map, that is left out.
QVariant Normalised(const QVariant& value);

QByteArray Write(const QVariant& value);
// Invalid when the text is malformed.
QVariant Read(const QByteArray& xml);

} // namespace Platform::PropertyList
