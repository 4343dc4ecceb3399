#include "crs/CrsTransformFactory.h"

#include <new>

#include "crs/CrsMessages.h"
#include "crs/GlobePlacement.h"
#include "io/Companions.h"
#include "io/PathHelpers.h"

namespace {

// Through PROJ when the file's system is another one, then onto the globe as KML takes it:
// longitudes wrapped, points without a latitude skipped with their shape.
class CWgs84VertexTransform final : public engine::IVertexTransform {
public:
    // transformer is null for a file in WGS 84 longitude/latitude already.
    explicit CWgs84VertexTransform(std::unique_ptr<CVertexTransformer> transformer)
        : m_pTransformer(std::move(transformer)) {}

    std::size_t Transform(const engine::TransformBatch& batch) override {
        if (m_pTransformer) {
            // The points PROJ cannot place are left as infinities, which are counted below.
            m_pTransformer->Transform(batch.x, batch.y, batch.z, batch.count);
        }
        return PlaceOnGlobe(batch.x, batch.y, batch.count);
    }

private:
    std::unique_ptr<CVertexTransformer> m_pTransformer;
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
            UnreadableCompanionReason(CompanionPath(source.shpPath, ".prj"));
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
        reason = RefusalMessage(m_plan.outcome, m_plan.reason, GetFileName(source.prjPath));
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
        return std::make_unique<CWgs84VertexTransform>(nullptr);
    }
    try {
        return std::make_unique<CWgs84VertexTransform>(m_plan.operation->MakeTransformer());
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
