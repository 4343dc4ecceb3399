#pragma once
// What a coordinate system is called: its own name, or the name and code of the EPSG system
// PROJ recognises it as.

#include <string>

#include "crs/ProjContext.h"

namespace crs {

struct CrsIdentity {
    std::string name;
    std::string authority;  // "EPSG" or empty when PROJ recognises no registered system
    std::string code;
};

CrsIdentity IdentifyCrs(CProjContext& context, const PJ* crs);

// "Korea 2000 / Central Belt 2010 (EPSG:5186)", or the bare name without a code.
std::string DescribeCrs(const CrsIdentity& identity);

}  // namespace crs
