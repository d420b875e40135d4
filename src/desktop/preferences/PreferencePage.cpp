/*
 * Gives a page one vertical layout, made on first use and returned on later calls.
 */
#include "desktop/preferences/PreferencePage.h"

#include <QVBoxLayout>

QBoxLayout& PreferencePage::column()
{
    if (auto* existing = qobject_cast<QBoxLayout*>(layout()))
        return *existing;
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    return *rows;
}
