#pragma once

#include "desktop/shell/features/Feature.h"

// Has the word processor begin a new document from a template that the user picks.
class ManuscriptTemplates : public Feature {
public:
    void initialize() override;

private:
    void openTemplate();
    void sendWhenRunning(const QString& file, int attemptsLeft);
};
