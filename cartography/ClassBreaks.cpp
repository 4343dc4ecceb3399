#include "cartography/ClassBreaks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cartography {

namespace {

std::vector<double> QuantileBounds(const std::vector<double>& sorted, int classes) {
    std::vector<double> bounds;
    const std::size_t n = sorted.size();
    for (int i = 1; i <= classes; ++i) {
        // The last value of the i-th n/classes share.
        const std::size_t end = (n * static_cast<std::size_t>(i) + classes - 1) / classes;
        bounds.push_back(sorted[std::max<std::size_t>(end, 1) - 1]);
    }
    return bounds;
}

std::vector<double> EqualBounds(const std::vector<double>& sorted, int classes) {
    std::vector<double> bounds;
    const double low = sorted.front();
    const double high = sorted.back();
    for (int i = 1; i < classes; ++i) {
        // lerp never forms high - low, which overflows between the ends of the doubles.
        bounds.push_back(std::lerp(low, high, static_cast<double>(i) / classes));
    }
    bounds.push_back(high);
    return bounds;
}

// Fisher's exact optimisation (as Jenks used it): the partition of the sorted values into
// classes contiguous runs with the least sum of squared deviations from the runs' means.
std::vector<double> NaturalBounds(const std::vector<double>& values, int classes) {
    const std::size_t n = values.size();
    const auto k = static_cast<std::size_t>(std::min<std::size_t>(classes, n));
    // Prefix sums give the squared deviation of any run in constant time.
    std::vector<double> sum(n + 1, 0);
    std::vector<double> squares(n + 1, 0);
    // Values scaled by a power of two to at most 1 in size, so that no sum of squares
    // overflows, and shifted by the median, which keeps the sums small, for precision.
    int exponent = 0;
    std::frexp(std::max(std::fabs(values.front()), std::fabs(values.back())), &exponent);
    const double shift = std::ldexp(values[n / 2], -exponent);
    for (std::size_t i = 0; i < n; ++i) {
        const double v = std::ldexp(values[i], -exponent) - shift;
        sum[i + 1] = sum[i] + v;
        squares[i + 1] = squares[i] + v * v;
    }
    const auto deviation = [&](std::size_t begin, std::size_t end) {  // [begin, end)
        const double s = sum[end] - sum[begin];
        return squares[end] - squares[begin] - s * s / static_cast<double>(end - begin);
    };
    constexpr double kInfinite = std::numeric_limits<double>::infinity();
    // cost[c][j]: the best c + 1 runs over the first j values; start[c][j] where the last begins.
    std::vector<std::vector<double>> cost(k, std::vector<double>(n + 1, kInfinite));
    std::vector<std::vector<std::size_t>> start(k, std::vector<std::size_t>(n + 1, 0));
    for (std::size_t j = 1; j <= n; ++j) {
        cost[0][j] = deviation(0, j);
    }
    for (std::size_t c = 1; c < k; ++c) {
        for (std::size_t j = c + 1; j <= n; ++j) {
            for (std::size_t i = c; i < j; ++i) {
                const double total = cost[c - 1][i] + deviation(i, j);
                if (total < cost[c][j]) {
                    cost[c][j] = total;
                    start[c][j] = i;
                }
            }
        }
    }
    std::vector<double> bounds(k);
    std::size_t end = n;
    for (std::size_t c = k; c-- > 0;) {
        bounds[c] = values[end - 1];
        end = c > 0 ? start[c][end] : 0;
    }
    return bounds;
}

std::vector<double> Sample(const std::vector<double>& sorted, std::size_t count) {
    std::vector<double> sample;
    sample.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        sample.push_back(sorted[i * (sorted.size() - 1) / (count - 1)]);
    }
    return sample;
}

}  // namespace

std::vector<double> ClassBounds(const std::vector<double>& sorted, int classes,
                                BreakMethod method) {
    if (sorted.empty() || classes < 1) {
        return {};
    }
    std::vector<double> bounds;
    switch (method) {
        case BreakMethod::Quantile:
            bounds = QuantileBounds(sorted, classes);
            break;
        case BreakMethod::Equal:
            bounds = EqualBounds(sorted, classes);
            break;
        case BreakMethod::Jenks:
            bounds = NaturalBounds(
                sorted.size() > kJenksExactValues ? Sample(sorted, kJenksExactValues) : sorted,
                classes);
            break;
    }
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    bounds.back() = sorted.back();
    return bounds;
}

std::size_t ClassOf(const std::vector<double>& bounds, double value) {
    const auto at = std::lower_bound(bounds.begin(), bounds.end(), value);
    return std::min<std::size_t>(static_cast<std::size_t>(at - bounds.begin()), bounds.size() - 1);
}

}  // namespace cartography
