#pragma once
// The coordinate systems of one command line: PROJ reads each distinct .prj text or
// --source-crs once, and builds its operation to WGS 84 once; every input that names the same
// system shares the result read-only, so a thousand files of one system cost PROJ's database
// one look-up, not a thousand. Safe to use from several threads at once.

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "crs/Wgs84Plan.h"

namespace crs {

// A plan to share: the operation is only read (each worker makes its own transformer).
struct SharedWgs84Plan {
    Wgs84PlanOutcome outcome = Wgs84PlanOutcome::NoSystem;
    std::shared_ptr<const CWgs84Operation> operation;  // set for Transform only
    std::string reason;
};

class CCrsCatalog {
public:
    // As PlanWgs84Output, from the user's system or else the .prj's text.
    SharedWgs84Plan Plan(const CrsSources& sources);
    // As DescribeStoredSystem.
    std::string DescribeStored(const std::string& prjPath);

private:
    // What PROJ made of one definition; the map's key says which question it answers.
    struct Answer {
        SharedWgs84Plan plan;
        std::string description;
    };
    using Key = std::pair<char, std::string>;

    template <typename Make>
    Answer Find(Key key, Make make);

    std::mutex m_mutex;
    std::map<Key, std::shared_future<Answer>> m_answers;
};

}  // namespace crs
