#include "fullkml/CoordinateText.h"

#include <cstring>

#include "convert/FixedDecimal.h"

namespace {

// x, y and z with their commas, CR and LF.
constexpr std::size_t kMaxLine = 3 * kFixed6MaxChars + 4;
// Lines gather in a buffer of this size before they join the output: one append per batch.
constexpr std::size_t kBatch = 16384;

char* FormatLine(double x, double y, const double* z, char* out) {
    out = FormatFixed6(x, out);
    *out++ = ',';
    out = FormatFixed6(y, out);
    if (z != nullptr) {
        *out++ = ',';
        out = FormatFixed6(*z, out);
    }
    std::memcpy(out, "\r\n", 2);
    return out + 2;
}

}  // namespace

void AppendCoordinateLines(const double* x, const double* y, const double* z, int first, int count,
                           bool reverse, std::string& out) {
    char buffer[kBatch + kMaxLine];
    char* end = buffer;
    const int step = reverse ? -1 : 1;
    for (int n = 0, i = first; n < count; ++n, i += step) {
        end = FormatLine(x[i], y[i], z != nullptr ? z + i : nullptr, end);
        if (end >= buffer + kBatch) {
            out.append(buffer, static_cast<std::size_t>(end - buffer));
            end = buffer;
        }
    }
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}
