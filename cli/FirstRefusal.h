#pragma once
// The first reason any job of a command line is refused, so that one line says what is wrong
// before anything is converted.

#include <string>
#include <vector>

#include "cli/ConversionJobs.h"

namespace cli {

// check(job) gives the reason job is refused, or an empty text; the first reason wins.
template <typename Check>
std::string FirstRefusal(std::vector<ConversionJob>& jobs, const Check& check) {
    for (ConversionJob& job : jobs) {
        if (std::string error = check(job); !error.empty()) {
            return error;
        }
    }
    return {};
}

}  // namespace cli
