/*
 * Creates the one shared settings object on first use.
 */
#include "gateway/CGlobalStyleSettings.h"

CGlobalStyleSettings& CGlobalStyleSettings::GetInstance()
{
    static CGlobalStyleSettings settings;
    return settings;
}
