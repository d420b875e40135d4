#pragma once

#include <QByteArray>
#include <QSet>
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
// Of a list that holds a dictionary, the values of those keys alone: the other keys are there with invalid
// values, which are read only as far as it takes to know that they are well formed. Empty when the text is
// malformed or holds no dictionary.
QVariantMap ReadKeys(const QByteArray& xml, const QSet<QString>& keys);

} // namespace Platform::PropertyList
