#pragma once
// The plain KML document as a document format: one line-string placemark per part, all
// sharing one line style, coordinates exactly as stored; the bytes WriteKmlDocument writes.

#include <memory>

#include "engine/RecordFormatter.h"

namespace engine {

class CKmlLinesFormat final : public IDocumentFormat {
public:
    std::unique_ptr<IRecordFormatter> NewFormatter() override;
};

}  // namespace engine
