#pragma once

#include "desktop/shell/features/Feature.h"

#include <memory>
#include <vector>

using FeatureList = std::vector<std::unique_ptr<Feature>>;

// The commands that the application has of its own.
FeatureList CreateShellFeatures();
// Everything that the application is made of, in the order in which each step is taken.
FeatureList CreateFeatures();
