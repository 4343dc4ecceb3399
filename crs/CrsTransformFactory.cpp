#include "crs/CrsTransformFactory.h"

#include <cmath>
#include <new>

#include "crs/CrsMessages.h"
#include "crs/GlobePlacement.h"
#include "io/Companions.h"
#include "io/PathHelpers.h"

namespace crs {

namespace {

// Through PROJ when the file's system is another one, then onto the globe as KML takes it:
// longitudes wrapped, points without a latitude skipped with their shape.
// Degrees are far below this; beyond it value times 10^15 would not be a whole double.
constexpr double kLargestRounded = 1e6;

void RoundTo(double* values, std::size_t count, double scale) {
    for (std::size_t i = 0; i < count; ++i) {
        if (std::fabs(values[i]) < kLargestRounded) {
            values[i] = std::nearbyint(values[i] * scale) / scale;
        }
    }
}

class CWgs84VertexTransform final : public engine::IVertexTransform {
public:
    // transformer is null for a file in WGS 84 longitude/latitude already; decimals: how
    // many its results keep, -1 for all.
    CWgs84VertexTransform(std::unique_ptr<CVertexTransformer> transformer, int decimals)
        : m_pTransformer(std::move(transformer)), m_nDecimals(decimals) {}

    std::size_t Transform(const engine::TransformBatch& batch) override {
        if (m_pTransformer) {
            // The points PROJ cannot place are left as infinities, which are counted below.
            m_pTransformer->Transform(batch.x, batch.y, batch.z, batch.count);
        }
        const std::size_t failed = PlaceOnGlobe(batch.x, batch.y, batch.count);
        if (m_pTransformer && m_nDecimals >= 0) {
            const double scale = std::pow(10.0, m_nDecimals);
            RoundTo(batch.x, batch.count, scale);
            RoundTo(batch.y, batch.count, scale);
        }
        return failed;
    }

private:
    std::unique_ptr<CVertexTransformer> m_pTransformer;
    int m_nDecimals;
};

}  // namespace

CCrsTransformFactory::CCrsTransformFactory(CrsMode mode, std::optional<std::string> sourceCrs,
                                           CCrsCatalog* catalog)
    : m_nMode(mode),
      m_strSourceCrs(std::move(sourceCrs)),
      m_pOwnCatalog(catalog == nullptr ? std::make_unique<CCrsCatalog>() : nullptr),
      m_pCatalog(catalog == nullptr ? m_pOwnCatalog.get() : catalog) {}

bool CCrsTransformFactory::Prepare(const engine::SourceInfo& source, std::string& reason) {
    if (m_nMode == CrsMode::AsStored) {
        // Coordinates written as stored do not need the .prj, but the user is told that it
        // could not be read, since the note naming a projected system would be missing.
        const std::string unreadable =
            io::UnreadableCompanionReason(io::CompanionPath(source.shpPath, ".prj"));
        if (!unreadable.empty()) {
            m_strNote = unreadable + "; the coordinates' system is not known";
            return true;
        }
        const std::string system =
            source.prjPath.empty() ? std::string() : m_pCatalog->DescribeStored(source.prjPath);
        if (!system.empty()) {
            m_strNote = StoredCoordinatesNote(system);
        }
        return true;
    }
    m_plan = m_pCatalog->Plan(CrsSources{source.prjPath, m_strSourceCrs, source.extent});
    if (IsRefusal(m_plan.outcome)) {
        reason = RefusalMessage(m_plan.outcome, m_plan.reason, io::GetFileName(source.prjPath));
        return false;
    }
    if (m_plan.outcome == Wgs84PlanOutcome::AssumedWgs84) {
        m_strNote = AssumedWgs84Note();
    }
    return true;
}

bool CCrsTransformFactory::Transforms() const {
    // Longitude/latitude already still has its longitudes wrapped and its latitudes checked.
    return m_nMode == CrsMode::ToWgs84;
}

std::unique_ptr<engine::IVertexTransform> CCrsTransformFactory::NewTransform(std::string& reason) {
    if (m_nMode != CrsMode::ToWgs84) {
        reason = "no transformation to WGS 84 was prepared";
        return nullptr;
    }
    if (m_plan.operation == nullptr) {
        return std::make_unique<CWgs84VertexTransform>(nullptr, m_nDecimals);
    }
    try {
        return std::make_unique<CWgs84VertexTransform>(m_plan.operation->MakeTransformer(),
                                                       m_nDecimals);
    } catch (const std::bad_alloc&) {
        reason = "PROJ could not set up a transformation for another thread";
        return nullptr;
    }
}

void CCrsTransformFactory::AddNotes(std::uint64_t /*failedVertices*/,
                                    std::vector<std::string>& notes) const {
    if (!m_strNote.empty()) {
        notes.push_back(m_strNote);
    }
}

}  // namespace crs
