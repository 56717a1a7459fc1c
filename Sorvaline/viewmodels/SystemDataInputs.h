#pragma once
// What the System Data page is built from, given directly: a stand-in for the scan view model where
// there is none (previews, view tests).
#include <QObject>

#ifndef Q_MOC_RUN
#include "model/ScanReport.h"
#include "system/AccountingResult.h"
#include <filesystem>
#include <optional>
#include <vector>
#endif

namespace sorvaline {

class SystemDataInputs : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isScanning MEMBER isScanning NOTIFY changed)

public:
    using QObject::QObject;

    std::optional<ScanReport> report;
    std::vector<std::filesystem::path> yourFilesRoots;
    std::optional<AccountingResult> accounting;
    bool isMeasuring = false;
    bool isScanning = false;

Q_SIGNALS:
    void changed();
};

} // namespace sorvaline
