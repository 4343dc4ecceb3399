#include "fullkml/KmlStyle.h"

#include <algorithm>
#include <cctype>

namespace fullkml {

bool IsKmlWidth(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(),
                           [](unsigned char c) { return std::isdigit(c) != 0; });
    };
    const bool fractionOk = point == std::string_view::npos || !fraction.empty();
    return !whole.empty() && digits(whole) && fractionOk && digits(fraction);
}

void AppendStyle(const KmlStyle& style, std::string& out) {
    out.append("<Style id=\"").append(kStyleUrl.substr(1)).append("\">");
    out.append("<LineStyle><color>").append(kml::KmlColorText(style.lineColor)).append("</color>");
    out.append("<width>").append(style.lineWidth).append("</width></LineStyle>");
    out.append("<PolyStyle><color>")
        .append(kml::KmlColorText(style.fillColor))
        .append("</color></PolyStyle>");
    out.append("</Style>\r\n");
}

}  // namespace fullkml
