#include "cartography/StyleSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "encoding/XmlText.h"

namespace cartography {

std::string StyleId(std::size_t styleClass, std::string_view prefix) {
    return std::string(prefix) + "class" + std::to_string(styleClass + 1);
}

std::string StyleUrl(std::size_t styleClass, std::string_view prefix) {
    std::string url = "#";
    url += StyleId(styleClass, prefix);
    return url;
}

std::string IconEntry(std::size_t styleClass, std::string_view prefix) {
    std::string entry = "files/";
    entry += StyleId(styleClass, prefix);
    entry += ".png";
    return entry;
}

namespace {

// Google Earth's own white circle, which it draws from its cache and tints; clients that
// cannot fetch it do not draw the point, so the note of a styled .kml of points says to take
// a .kmz for them.
constexpr char kOnlineIcon[] = "https://maps.google.com/mapfiles/kml/shapes/placemark_circle.png";

void AppendIconStyle(std::size_t styleClass, const std::string& opaque, const StyleLook& look,
                     std::string& out) {
    switch (look.icons) {
        case PointIcons::None:
            return;
        case PointIcons::ClassFiles:
            // The icon has the colour: a tint would darken it in the clients that tint.
            out.append("<IconStyle><Icon><href>").append(IconEntry(styleClass, look.idPrefix));
            out.append("</href></Icon></IconStyle>");
            return;
        case PointIcons::OnlineTinted:
            out.append("<IconStyle><color>").append(opaque).append("</color><Icon><href>");
            out.append(kOnlineIcon).append("</href></Icon></IconStyle>");
            return;
    }
}

}  // namespace

std::string KmlColor(const kml::Rgb& color, double opacity) {
    const auto alpha = static_cast<std::uint8_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    return kml::KmlColorText({color, alpha});
}

std::string StyleBlock(const std::vector<ValueClass>& classes, const StyleLook& look) {
    std::string out;
    for (std::size_t c = 0; c < classes.size(); ++c) {
        const std::string opaque = KmlColor(classes[c].color, 1);
        out.append("<Style id=\"").append(StyleId(c, look.idPrefix)).append("\">");
        AppendIconStyle(c, opaque, look, out);
        out.append("<LineStyle><color>").append(opaque).append("</color><width>");
        out.append(look.lineWidth).append("</width></LineStyle>");
        out.append("<PolyStyle><color>");
        out.append(KmlColor(classes[c].color, look.opaqueFill ? 1 : look.opacity));
        out.append("</color></PolyStyle>");
        out.append("<ListStyle><bgColor>").append(opaque).append("</bgColor></ListStyle>");
        out.append("</Style>\r\n");
    }
    return out;
}

std::string FolderHead(std::string_view name, std::size_t styleClass, std::string_view idPrefix) {
    std::string out = "<Folder><name>";
    encoding::AppendXmlEscaped(name, out);
    out.append("</name>");
    if (styleClass != std::string::npos) {
        out.append("<styleUrl>").append(StyleUrl(styleClass, idPrefix)).append("</styleUrl>");
    }
    out.append("\r\n");
    return out;
}

}  // namespace cartography
