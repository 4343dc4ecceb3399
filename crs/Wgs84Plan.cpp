#include "crs/Wgs84Plan.h"

#include "crs/CrsDefinition.h"
#include "crs/CrsIdentity.h"
#include "crs/PrjFile.h"

namespace crs {

namespace {

Wgs84Plan Outcome(Wgs84PlanOutcome outcome, std::string reason = {}) {
    return {outcome, nullptr, std::move(reason)};
}

// The system named, or the refusal when there is none to use (NoSystem when none was named
// at all).
outcome::Result<PjPtr, Wgs84Plan> FindSourceCrs(CProjContext& context, const CrsSources& sources) {
    const auto named = [&](std::string_view text,
                           Wgs84PlanOutcome refusal) -> outcome::Result<PjPtr, Wgs84Plan> {
        outcome::Result<PjPtr> crs = CreateCrs(context, text);
        if (!crs) {
            return Outcome(refusal, std::move(crs).Error().reason);
        }
        return std::move(crs).Value();
    };
    if (sources.sourceCrs) {
        return named(*sources.sourceCrs, Wgs84PlanOutcome::UnusableSourceCrs);
    }
    if (sources.prjPath.empty()) {
        return Outcome(Wgs84PlanOutcome::NoSystem);
    }
    outcome::Result<std::optional<std::string>> prj = ReadPrjFile(sources.prjPath);
    if (!prj) {
        return Outcome(Wgs84PlanOutcome::UnusablePrj, std::move(prj).Error().reason);
    }
    if (!prj.Value()) {
        return Outcome(Wgs84PlanOutcome::NoSystem);
    }
    return named(*prj.Value(), Wgs84PlanOutcome::UnusablePrj);
}

}  // namespace

bool IsRefusal(Wgs84PlanOutcome outcome) {
    return outcome != Wgs84PlanOutcome::Transform && outcome != Wgs84PlanOutcome::Identity &&
           outcome != Wgs84PlanOutcome::AssumedWgs84;
}

bool FitsLongitudeLatitude(const Extent& bounds) {
    // Written so that NaN bounds do not fit.
    return bounds.xmin >= -180.0 && bounds.xmax <= 180.0 && bounds.ymin >= -90.0 &&
           bounds.ymax <= 90.0 && bounds.xmin <= bounds.xmax && bounds.ymin <= bounds.ymax;
}

Wgs84Plan PlanWgs84Output(const CrsSources& sources) {
    auto context = std::make_unique<CProjContext>();
    outcome::Result<PjPtr, Wgs84Plan> source = FindSourceCrs(*context, sources);
    if (!source) {
        if (source.Error().outcome == Wgs84PlanOutcome::NoSystem &&
            FitsLongitudeLatitude(sources.bounds)) {
            return Outcome(Wgs84PlanOutcome::AssumedWgs84);
        }
        return std::move(source).Error();
    }
    PjPtr crs = std::move(source).Value();
    if (IsGeographicWgs84(*context, crs.get())) {
        crs.reset();
        return Outcome(Wgs84PlanOutcome::Identity);
    }
    outcome::Result<std::unique_ptr<CWgs84Operation>> built =
        CWgs84Operation::Create(std::move(context), std::move(crs));
    if (!built) {
        return Outcome(Wgs84PlanOutcome::NoOperation, std::move(built).Error().reason);
    }
    return {Wgs84PlanOutcome::Transform, std::move(built).Value(), {}};
}

std::string DescribeStoredSystem(const std::string& prjPath) {
    const outcome::Result<std::optional<std::string>> prj = ReadPrjFile(prjPath);
    if (!prj || !prj.Value()) {
        return {};
    }
    CProjContext context;
    const outcome::Result<PjPtr> named = CreateCrs(context, *prj.Value());
    if (!named || IsGeographicWgs84(context, named.Value().get())) {
        return {};
    }
    return DescribeCrs(IdentifyCrs(context, named.Value().get()));
}

}  // namespace crs
