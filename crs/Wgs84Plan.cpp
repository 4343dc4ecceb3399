#include "crs/Wgs84Plan.h"

#include "crs/CrsDefinition.h"
#include "crs/CrsIdentity.h"
#include "crs/PrjFile.h"

namespace crs {

namespace {

Wgs84Plan Outcome(Wgs84PlanOutcome outcome, std::string reason = {}) {
    return {outcome, nullptr, std::move(reason)};
}

struct SourceCrs {
    PjPtr crs;
    Wgs84Plan refusal;  // when crs is null and no system was named at all: NoSystem
};

SourceCrs FindSourceCrs(CProjContext& context, const CrsSources& sources) {
    if (sources.sourceCrs) {
        CrsFromText named = CreateCrs(context, *sources.sourceCrs);
        return {std::move(named.crs),
                Outcome(Wgs84PlanOutcome::UnusableSourceCrs, std::move(named.reason))};
    }
    PrjText prj = sources.prjPath.empty() ? PrjText{} : ReadPrjFile(sources.prjPath);
    if (prj.outcome == PrjReadOutcome::Absent) {
        return {nullptr, Outcome(Wgs84PlanOutcome::NoSystem)};
    }
    if (prj.outcome == PrjReadOutcome::Unreadable) {
        return {nullptr, Outcome(Wgs84PlanOutcome::UnusablePrj, std::move(prj.text))};
    }
    CrsFromText named = CreateCrs(context, prj.text);
    return {std::move(named.crs), Outcome(Wgs84PlanOutcome::UnusablePrj, std::move(named.reason))};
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
    SourceCrs source = FindSourceCrs(*context, sources);
    if (source.crs == nullptr) {
        if (source.refusal.outcome == Wgs84PlanOutcome::NoSystem &&
            FitsLongitudeLatitude(sources.bounds)) {
            return Outcome(Wgs84PlanOutcome::AssumedWgs84);
        }
        return std::move(source.refusal);
    }
    if (IsGeographicWgs84(*context, source.crs.get())) {
        source.crs.reset();
        return Outcome(Wgs84PlanOutcome::Identity);
    }
    CWgs84Operation::Built built =
        CWgs84Operation::Create(std::move(context), std::move(source.crs));
    if (built.operation == nullptr) {
        return Outcome(Wgs84PlanOutcome::NoOperation, std::move(built.reason));
    }
    return {Wgs84PlanOutcome::Transform, std::move(built.operation), {}};
}

std::string DescribeStoredSystem(const std::string& prjPath) {
    const PrjText prj = ReadPrjFile(prjPath);
    if (prj.outcome != PrjReadOutcome::Read) {
        return {};
    }
    CProjContext context;
    CrsFromText named = CreateCrs(context, prj.text);
    if (named.crs == nullptr || IsGeographicWgs84(context, named.crs.get())) {
        return {};
    }
    return DescribeCrs(IdentifyCrs(context, named.crs.get()));
}

}  // namespace crs
