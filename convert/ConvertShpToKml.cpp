#include "convert/ConvertShpToKml.h"

#include <memory>

#include "convert/ConversionMessages.h"
#include "convert/KmlWriter.h"
#include "convert/PathWithoutExtension.h"
#include "spatial/DbfAttributeTable.h"
#include "spatial/PathHelpers.h"
#include "spatial/ShpFileLayer.h"

namespace {

void Show(const ShowMessageFn& showMessage, std::string_view text) {
    showMessage(std::string(text));
}

}  // namespace

void ConvertShpToKml(const std::string& shpPath, const std::string& kmlPath,
                     const ShowMessageFn& showMessage, HWND progressWindow) {
    if (!FileExists(shpPath)) {
        Show(showMessage, kMessageShpNotFound);
        return;
    }
    auto layer = std::make_unique<CShpFileLayer>("shp", shpPath);
    const bool cancel = false;
    // Without a store there is nothing to write: an unreadable input must not replace the
    // output with an empty document.
    if (!layer->Open(&cancel, nullptr, 1) || layer->GetStore() == nullptr) {
        layer.reset();
        Show(showMessage, kMessageShpNotReadable);
        return;
    }
    Extent area{0.0, 0.0, 0.0, 0.0};
    layer->Load(&area, &cancel, progressWindow, 1);

    const std::string dbfPath = GetPathWithoutExtension(shpPath) + ".dbf";
    auto table = std::make_unique<CDbfAttributeTable>("map_attr", dbfPath);
    // A missing or broken table does not stop the run: the document carries geometry only.
    table->Open(&cancel, nullptr);
    layer->SetAttributeTable(table.get());

    if (progressWindow != nullptr) {
        PostMessageA(progressWindow, WM_CONVERT_WRITING, 0, 0);
    }
    const bool written = WriteKmlDocument(kmlPath, layer->GetStore());
    const bool skipped = layer->GetSkippedRecordCount() > 0;
    if (!written) {
        Show(showMessage, kMessageKmlNotAccessed);
    }
    // The layer keeps a pointer to the table but never uses it, so the table goes first.
    table.reset();
    layer.reset();
    if (written && skipped) {
        Show(showMessage, kMessageShapesSkipped);
    }
    Show(showMessage, kMessageCompleted);
}
