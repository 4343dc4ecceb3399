#pragma once
// The conversion of one shapefile into one KML document, reporting through ShowMessage.

#include <functional>
#include <string>

#include "platform/WindowMessages.h"

// Shows one message to the user and returns once it has been seen.
using ShowMessageFn = std::function<void(const std::string& text)>;

// Converts shpPath into a KML document at kmlPath. Every outcome is told through
// showMessage; progress of the load goes to progressWindow when one is named.
void ConvertShpToKml(const std::string& shpPath, const std::string& kmlPath,
                     const ShowMessageFn& showMessage, HWND progressWindow = nullptr);
