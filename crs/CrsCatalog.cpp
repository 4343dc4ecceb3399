#include "crs/CrsCatalog.h"

#include <exception>

#include "crs/PrjFile.h"

namespace crs {

namespace {

constexpr char kSourceCrsPlan = 's';
constexpr char kPrjPlan = 'p';
constexpr char kPrjDescription = 'd';

SharedWgs84Plan Shared(Wgs84Plan plan) {
    return {plan.outcome, std::shared_ptr<const CWgs84Operation>(std::move(plan.operation)),
            std::move(plan.reason)};
}

}  // namespace

// The first to ask for a key answers it, outside the lock; the others wait for that answer.
template <typename Make>
CCrsCatalog::Answer CCrsCatalog::Find(Key key, Make make) {
    std::promise<Answer> promise;
    std::shared_future<Answer> answer;
    bool answers = false;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_answers.find(key);
        if (found != m_answers.end()) {
            answer = found->second;
        } else {
            answer = promise.get_future().share();
            m_answers.emplace(std::move(key), answer);
            answers = true;
        }
    }
    if (answers) {
        try {
            promise.set_value(make());
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    }
    return answer.get();
}

SharedWgs84Plan CCrsCatalog::Plan(const CrsSources& sources) {
    if (sources.sourceCrs) {
        // The user's system replaces the .prj, and a named system never looks at the bounds.
        return Find({kSourceCrsPlan, *sources.sourceCrs},
                    [&] {
                        return Answer{
                            Shared(PlanWgs84Output(CrsSources{{}, sources.sourceCrs, {}})), {}};
                    })
            .plan;
    }
    const PrjText prj = sources.prjPath.empty() ? PrjText{} : ReadPrjFile(sources.prjPath);
    if (prj.outcome != PrjReadOutcome::Read) {
        // No system, or none readable: no PROJ work to share, and the bounds may decide.
        return Shared(PlanWgs84Output(sources));
    }
    return Find({kPrjPlan, prj.text},
                [&] {
                    return Answer{Shared(PlanWgs84Output(sources)), {}};
                })
        .plan;
}

std::string CCrsCatalog::DescribeStored(const std::string& prjPath) {
    const PrjText prj = ReadPrjFile(prjPath);
    if (prj.outcome != PrjReadOutcome::Read) {
        return {};
    }
    return Find({kPrjDescription, prj.text},
                [&] {
                    return Answer{{}, DescribeStoredSystem(prjPath)};
                })
        .description;
}

}  // namespace crs
