#pragma once

#include "desktop/shell/features/Feature.h"
#include "foundation/files/CPath.h"
#include "widgets/commands/Command.h"

#include <QPointer>

class QMRTFDocScanController;

// Tools > Format Paper: scans a chosen or a recent manuscript, into the batch that is open if there is one.
class FormatPaper : public Feature {
public:
    void initialize() override;
    void willQuit() override;

private:
    std::vector<MenuEntry> buildFormatPaperSubmenus();
    void openDocument();
    void scan(const CPath& paper);

    QPointer<QMRTFDocScanController> m_batch;
};
