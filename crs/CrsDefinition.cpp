#include "crs/CrsDefinition.h"

namespace crs {

namespace {

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.starts_with(kBom)) {
        text.remove_prefix(kBom.size());
    }
    // Editors and writers leave line ends, blanks and NUL padding after the definition.
    constexpr std::string_view kPadding(" \t\r\n\f\v\0", 7);
    const auto first = text.find_first_not_of(kPadding);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kPadding);
    return text.substr(first, last - first + 1);
}

PjPtr Create(CProjContext& context, const std::string& definition) {
    context.ClearError();
    return PjPtr(proj_create(context.Get(), definition.c_str()));
}

}  // namespace

CrsFromText CreateCrs(CProjContext& context, std::string_view text) {
    const std::string definition(Trimmed(text));
    if (definition.empty()) {
        return {nullptr, "the definition is empty"};
    }
    PjPtr crs = Create(context, definition);
    if (crs == nullptr) {
        return {nullptr, context.GetError()};
    }
    // PROJ reads "+proj=utm +zone=52" as an operation unless it ends in "+type=crs"; cs2cs and
    // GDAL take such strings as systems, so this does too.
    if (!proj_is_crs(crs.get()) && definition.find("proj=") != std::string::npos &&
        definition.find("type=crs") == std::string::npos) {
        PjPtr retried = Create(context, definition + " +type=crs");
        if (retried != nullptr) {
            crs = std::move(retried);
        }
    }
    if (!proj_is_crs(crs.get())) {
        return {nullptr, "it defines an operation, not a coordinate reference system"};
    }
    return {std::move(crs), {}};
}

bool IsGeographicWgs84(CProjContext& context, const PJ* crs) {
    // 3-D: ellipsoidal heights beside longitude and latitude (EPSG:4979, which GDAL writes for
    // data with Z). Its longitude and latitude are those of the 2-D system.
    const char* wgs84Code = nullptr;
    switch (proj_get_type(crs)) {
        case PJ_TYPE_GEOGRAPHIC_2D_CRS:
            wgs84Code = "EPSG:4326";
            break;
        case PJ_TYPE_GEOGRAPHIC_3D_CRS:
            wgs84Code = "EPSG:4979";
            break;
        default:
            return false;
    }
    PjPtr wgs84(proj_create(context.Get(), wgs84Code));
    return wgs84 != nullptr &&
           proj_is_equivalent_to_with_ctx(context.Get(), crs, wgs84.get(),
                                          PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
}

}  // namespace crs
