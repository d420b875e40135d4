/*
 * Records each launch as its arguments joined by newlines, and answers with m_accepts.
 */
#include "support/LaunchScript.h"

LaunchScript::LaunchScript()
    : m_launcher([this](const QString&, const QStringList& arguments) {
          m_launches.push_back(arguments.join('\n').toStdString());
          return m_accepts;
      })
{
}
