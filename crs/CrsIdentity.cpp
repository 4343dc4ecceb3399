#include "crs/CrsIdentity.h"

namespace crs {

namespace {

// PROJ's confidence for a system equivalent to the candidate under another name (an ESRI
// .prj's "Korea_2000_Korea_Central_Belt_2010"); lower values are partial matches.
constexpr int kEquivalentConfidence = 70;

std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

CrsIdentity Registered(const PJ* crs) {
    return {Text(proj_get_name(crs)), Text(proj_get_id_auth_name(crs, 0)),
            Text(proj_get_id_code(crs, 0))};
}

}  // namespace

CrsIdentity IdentifyCrs(CProjContext& context, const PJ* crs) {
    CrsIdentity own = Registered(crs);
    if (!own.code.empty()) {
        return own;
    }
    int* confidence = nullptr;
    PJ_OBJ_LIST* candidates = proj_identify(context.Get(), crs, "EPSG", nullptr, &confidence);
    CrsIdentity found = own;
    // Candidates come best first.
    if (candidates != nullptr && proj_list_get_count(candidates) > 0 &&
        confidence[0] >= kEquivalentConfidence) {
        PjPtr best(proj_list_get(context.Get(), candidates, 0));
        if (best != nullptr) {
            found = Registered(best.get());
        }
    }
    proj_int_list_destroy(confidence);
    proj_list_destroy(candidates);
    // PROJ names systems made from PROJ strings "unknown".
    if (found.name.empty() || found.name == "unknown") {
        found.name = "an unnamed coordinate system";
    }
    return found;
}

std::string DescribeCrs(const CrsIdentity& identity) {
    if (identity.code.empty()) {
        return identity.name;
    }
    return identity.name + " (" + identity.authority + ":" + identity.code + ")";
}

}  // namespace crs
