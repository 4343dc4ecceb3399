#pragma once
// Coordinate systems as the engine's vertex transform: under --to-wgs84, every vertex to WGS 84
// longitude/latitude through PROJ (a transformer per worker), longitudes wrapped into
// [-180, 180] and shapes with a latitude beyond the poles skipped; without it, no transform and
// a note naming the system the .prj gives when that is not already longitude/latitude.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crs/CrsCatalog.h"
#include "crs/Wgs84Plan.h"
#include "engine/VertexTransform.h"

namespace crs {

enum class CrsMode {
    AsStored,  // coordinates written as stored, with a note about the system
    ToWgs84,   // coordinates transformed to WGS 84 longitude/latitude
};

// One per conversion: Prepare plans the file it is handed.
class CCrsTransformFactory final : public engine::IVertexTransformFactory {
public:
    // sourceCrs (ToWgs84 only) replaces the .prj. catalog, borrowed, shares what PROJ made of
    // a system with the other conversions given the same catalog; null for one of its own.
    explicit CCrsTransformFactory(CrsMode mode, std::optional<std::string> sourceCrs = {},
                                  CCrsCatalog* catalog = nullptr);

    // Longitudes and latitudes that PROJ computed are rounded to at most decimals (0 to 15):
    // its arithmetic leaves noise in the last digits (-124.00489999999996 for -124.0049).
    // Coordinates already in longitude/latitude keep their stored values.
    void RoundTransformed(int decimals) { m_nDecimals = decimals; }

    bool Prepare(const engine::SourceInfo& source, std::string& reason) override;
    bool Transforms() const override;
    std::unique_ptr<engine::IVertexTransform> NewTransform(std::string& reason) override;
    void AddNotes(std::uint64_t failedVertices, std::vector<std::string>& notes) const override;

private:
    CrsMode m_nMode;
    std::optional<std::string> m_strSourceCrs;
    std::unique_ptr<CCrsCatalog> m_pOwnCatalog;
    CCrsCatalog* m_pCatalog;
    SharedWgs84Plan m_plan;
    std::string m_strNote;  // empty for none
    int m_nDecimals = -1;   // -1: PROJ's numbers in full
};

}  // namespace crs
