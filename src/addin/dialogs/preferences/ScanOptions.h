#pragma once

#include <QWidget>

class QCheckBox;
class QSpinBox;

struct ScanSettings {
    bool scanUnformatted;
    bool scanChanges;
    int scanInterval; // Seconds.
};

// The controls for what live formatting looks for, and how often.
class ScanOptions : public QWidget {
public:
    explicit ScanOptions(const ScanSettings& settings);

    ScanSettings settings() const;

private:
    QCheckBox* m_scanUnformatted;
    QSpinBox* m_scanInterval;
    QCheckBox* m_scanChanges;
};
