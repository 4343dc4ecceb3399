#include "cartography/PointIcon.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace cartography {

namespace {

constexpr int kSize = 24;

void AppendBig32(std::uint32_t value, std::string& out) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xffu));
    }
}

void AppendChunk(const char* type, const std::string& data, std::string& out) {
    AppendBig32(static_cast<std::uint32_t>(data.size()), out);
    std::string body = type;
    body += data;
    out += body;
    AppendBig32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                 static_cast<uInt>(body.size()))),
                out);
}

// Rows of RGBA pixels, each after PNG's filter byte (0, none). Coverage of the disc and of its
// rim is sampled four by four per pixel, for smooth edges.
std::string Pixels(const kml::Rgb& fill) {
    std::string rows;
    const double centre = kSize / 2.0;
    const double outer = kSize / 2.0 - 1;
    const double rim = 2.5;
    for (int y = 0; y < kSize; ++y) {
        rows.push_back('\0');
        for (int x = 0; x < kSize; ++x) {
            int inside = 0;
            int inRim = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const double dx = x + (sx + 0.5) / 4 - centre;
                    const double dy = y + (sy + 0.5) / 4 - centre;
                    const double distance = std::sqrt(dx * dx + dy * dy);
                    inside += distance <= outer ? 1 : 0;
                    inRim += distance <= outer && distance > outer - rim ? 1 : 0;
                }
            }
            const double rimShare = inside > 0 ? static_cast<double>(inRim) / inside : 0;
            // The rim is the fill at a fifth of its brightness.
            const double shade = 1 - rimShare * 0.8;
            for (const std::uint8_t channel : {fill.red, fill.green, fill.blue}) {
                rows.push_back(static_cast<char>(std::lround(channel * shade)));
            }
            rows.push_back(static_cast<char>(std::lround(255.0 * inside / 16)));
        }
    }
    return rows;
}

}  // namespace

std::string PointIconPng(const kml::Rgb& fill) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    AppendBig32(kSize, header);
    AppendBig32(kSize, header);
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no interlace
    AppendChunk("IHDR", header, png);
    const std::string pixels = Pixels(fill);
    uLongf size = compressBound(pixels.size());
    std::vector<Bytef> packed(size);
    compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(pixels.data()), pixels.size(),
              Z_BEST_COMPRESSION);
    AppendChunk("IDAT", std::string(packed.begin(), packed.begin() + static_cast<long>(size)), png);
    AppendChunk("IEND", {}, png);
    return png;
}

}  // namespace cartography
