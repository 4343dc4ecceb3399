#include "convert/ConvertShpToKml.h"

#include <memory>

#include "convert/KmlWriter.h"
#include "io/Companions.h"
#include "io/PathHelpers.h"
#include "report/ConversionMessages.h"
#include "report/ConversionReasons.h"
#include "spatial/DbfAttributeTable.h"
#include "spatial/ShpFileLayer.h"

report::ConversionReport ConvertShapefile(const std::string& shpPath, const std::string& kmlPath,
                                          HWND progressWindow) {
    if (!io::FileExists(shpPath)) {
        return report::FailedReport(report::ConversionOutcome::InputNotFound);
    }
    auto layer = std::make_unique<CShpFileLayer>("shp", shpPath);
    const bool cancel = false;
    // Without a store there is nothing to write: an unreadable input must not replace the
    // output with an empty document.
    if (!layer->Open(&cancel, nullptr, 1) || layer->GetStore() == nullptr) {
        std::string reason = report::RefusedShapeTypeReason(layer->GetShapeType());
        for (const char* extension : {".shp", ".shx"}) {
            if (reason.empty()) {
                reason = io::UnreadableCompanionReason(io::CompanionPath(shpPath, extension));
            }
        }
        return report::FailedReport(report::ConversionOutcome::InputNotReadable, std::move(reason));
    }
    if (report::WouldOverwriteInput(shpPath, kmlPath)) {
        return report::FailedReport(report::ConversionOutcome::OutputNotWritten,
                                    report::OverwriteRefusedReason(kmlPath));
    }
    Extent area{0.0, 0.0, 0.0, 0.0};
    layer->Load(&area, &cancel, progressWindow, 1);

    auto table =
        std::make_unique<CDbfAttributeTable>("map_attr", io::CompanionPath(shpPath, ".dbf"));
    // A missing or broken table does not stop the run: the document carries geometry only.
    table->Open(&cancel, nullptr);
    layer->SetAttributeTable(table.get());

    if (progressWindow != nullptr) {
        PostMessageA(progressWindow, report::WM_CONVERT_WRITING, 0, 0);
    }
    int error = 0;
    const bool written = WriteKmlDocument(kmlPath, layer->GetStore(), &error);
    report::ConversionReport report;
    report.skippedRecords = layer->GetSkippedRecordCount();
    // The layer keeps a pointer to the table but never uses it, so the table goes first.
    table.reset();
    layer.reset();
    if (!written) {
        report.outcome = report::ConversionOutcome::OutputNotWritten;
        report.reason = report::NotWrittenReason(kmlPath, error);
    } else if (report.skippedRecords > 0) {
        report.outcome = report::ConversionOutcome::CompletedWithSkippedRecords;
    }
    return report;
}

void ConvertShpToKml(const std::string& shpPath, const std::string& kmlPath,
                     const ShowMessageFn& showMessage, HWND progressWindow) {
    const report::ConversionReport report = ConvertShapefile(shpPath, kmlPath, progressWindow);
    for (const std::string_view message : report::OutcomeMessages(report.outcome)) {
        showMessage(std::string(message));
    }
}
