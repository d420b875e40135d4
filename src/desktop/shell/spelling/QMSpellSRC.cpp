/*
 * Makes a source resign when destroyed, so the checker keeps no dangling pointer.
 */
#include "desktop/shell/spelling/QMSpellSRC.h"

#include "desktop/shell/spelling/QMRefsSpellChecker.h"

QMSpellSRC::~QMSpellSRC()
{
    QMRefsSpellChecker::getInstance().resignSpellTarget(*this);
}
