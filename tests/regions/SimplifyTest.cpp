// Simplification keeps the shape's ends, its rings closed, oriented and of 4 points at least.

#include "regions/Simplify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fullkml/RingGroups.h"

namespace {

TEST(Simplify, LineKeepsItsEndsAndItsCorners) {
    const std::vector<double> x = {0, 1, 2, 3, 4, 4, 4};
    const std::vector<double> y = {0, 0.01, 0, 0.01, 0, 2, 4};
    std::vector<int> keep;
    regions::SimplifyLine(x.data(), y.data(), 7, 0.1, keep);
    EXPECT_EQ(keep, (std::vector<int>{0, 4, 6}));
}

TEST(Simplify, RingNeverCollapsesNorTurns) {
    // A sliver far below the tolerance and a jagged circle, each clockwise and counter-clockwise.
    std::vector<double> x;
    std::vector<double> y;
    for (int v = 0; v < 100; ++v) {
        const double a = -v * 2 * 3.14159265358979 / 100;
        const double r = 1 + (v % 2) * 0.001;
        x.push_back(r * std::cos(a));
        y.push_back(r * std::sin(a));
    }
    x.push_back(x.front());
    y.push_back(y.front());
    const std::vector<std::vector<double>> xs = {{0, 0, 1e-9, 1e-9, 0}, x};
    const std::vector<std::vector<double>> ys = {{0, 1e-9, 1e-9, 0, 0}, y};
    for (std::size_t i = 0; i < xs.size(); ++i) {
        for (const bool reversed : {false, true}) {
            std::vector<double> rx = xs[i];
            std::vector<double> ry = ys[i];
            if (reversed) {
                std::reverse(rx.begin(), rx.end());
                std::reverse(ry.begin(), ry.end());
            }
            const int n = static_cast<int>(rx.size());
            for (const double tolerance : {1e-6, 0.01, 0.5, 10.0}) {
                std::vector<int> keep;
                regions::SimplifyRing(rx.data(), ry.data(), n, tolerance, keep);
                ASSERT_GE(keep.size(), 4u);
                EXPECT_EQ(keep.front(), 0);
                EXPECT_EQ(keep.back(), n - 1);
                std::vector<double> kx;
                std::vector<double> ky;
                for (const int k : keep) {
                    kx.push_back(rx[static_cast<std::size_t>(k)]);
                    ky.push_back(ry[static_cast<std::size_t>(k)]);
                }
                const double before =
                    fullkml::TwiceSignedArea(rx.data(), ry.data(), fullkml::RingSpan{0, n});
                const double after = fullkml::TwiceSignedArea(
                    kx.data(), ky.data(), fullkml::RingSpan{0, static_cast<int>(keep.size())});
                EXPECT_EQ(before > 0, after > 0) << tolerance;
                EXPECT_NE(after, 0);
            }
        }
    }
}

// A ring cut to the cell [0, 2] x [0, 2] keeps every vertex on the cell's edges, where its
// neighbours meet it, and simplifies the wiggles between them.
TEST(Simplify, CutRingKeepsItsVerticesOnTheCellEdges) {
    // Clockwise: up the west edge, along a wiggly top inside the cell, down the east edge.
    std::vector<double> x = {0, 0, 0};
    std::vector<double> y = {0, 0.7, 1.5};
    for (int v = 1; v < 20; ++v) {
        x.push_back(v * 0.1);
        y.push_back(1.5 + (v % 2) * 0.001);
    }
    for (const double edge : {1.5, 0.9, 0.0}) {
        x.push_back(2);
        y.push_back(edge);
    }
    x.push_back(0);
    y.push_back(0);
    const int n = static_cast<int>(x.size());
    std::vector<int> keep;
    regions::SimplifyCutRing(x.data(), y.data(), n, 0.01, regions::CellEdges{0, 0, 2, 2}, keep);
    EXPECT_EQ(keep, (std::vector<int>{0, 1, 2, n - 4, n - 3, n - 2, n - 1}));
}

}  // namespace
