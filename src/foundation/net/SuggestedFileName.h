#pragma once

#include <QString>

class QNetworkReply;

namespace QMURL {

// The name that a reply suggests for its file: its Content-Disposition, else the last part of its address.
// Never a path, a hidden name or one with control characters; empty when nothing is left.
QString SuggestedFileName(const QNetworkReply& reply);
QString PlainFileName(QString name);

} // namespace QMURL
