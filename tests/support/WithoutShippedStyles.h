#pragma once

#include <QString>

// Lays out this test program, its libraries and the shipped content but for the styles under `root`, as an
// installed suite with a folder "My Styles" beside (whatever the caller put there first stays), and runs in
// it the one test that `filter` names, with that folder as the user's styles: it fails the calling test where
// the suite can't be laid out or the test doesn't pass. The test run so finds the folder in QM_USER_STYLES.
void RunWithoutShippedStyles(const QString& root, const QString& filter);
