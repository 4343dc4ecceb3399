// TEMPORARY stand-in: only the existence test and the closing message.
#include "convert/ConvertShpToKml.h"

#include "spatial/PathHelpers.h"

void ConvertShpToKml(const std::string& shpPath, const std::string& /*kmlPath*/,
                     const ShowMessageFn& showMessage, HWND /*progressWindow*/) {
    if (!FileExists(shpPath)) {
        showMessage("Shp File is not found.");
        return;
    }
    showMessage("Completed");
}
