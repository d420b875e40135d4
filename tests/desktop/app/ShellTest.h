#pragma once

#include "support/application/ApplicationTest.h"

// The application with a bare window for each library, and a feature that writes down the steps it is taken
// through, so that these tests see the shell alone.
class ShellTest : public ApplicationTest {
protected:
    FeatureList createFeatures() override;

    // The open libraries' names, front to back.
    static QStringList openNames();
    // Empties the record.
    QStringList takeSteps() { return std::exchange(*steps, {}); }

    // Shared with the feature, which outlives this part of the fixture.
    std::shared_ptr<QStringList> steps = std::make_shared<QStringList>();
};

// A library that has this property refuses to close.
inline constexpr const char* kRefuses = "refuses";
