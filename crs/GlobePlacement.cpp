#include "crs/GlobePlacement.h"

#include <cmath>

namespace crs {

std::size_t PlaceOnGlobe(double* x, const double* y, std::size_t count) {
    std::size_t unplaced = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Written so that NaN is unplaced.
        if (!(std::isfinite(x[i]) && y[i] >= -90.0 && y[i] <= 90.0)) {
            ++unplaced;
        } else if (x[i] < -180.0 || x[i] > 180.0) {
            if (std::fabs(x[i]) - 180.0 <= kAntimeridianTolerance) {
                x[i] = std::copysign(180.0, x[i]);
            } else {
                // Exact: the remainder of a division by 360 needs no rounding.
                x[i] = std::remainder(x[i], 360.0);
            }
        }
    }
    return unplaced;
}

}  // namespace crs
