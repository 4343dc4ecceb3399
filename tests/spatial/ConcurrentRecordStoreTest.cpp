// Shared-store lookups from several threads; the test command also runs these under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "spatial/CachedRecordStore.h"
#include "spatial/DbfAttributeTable.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kRecords = 400;
constexpr int kThreads = 6;

// Each record's text is long and unique, so a value torn by a concurrent read shows.
std::string LabelOf(int index) {
    return std::string(40, static_cast<char>('a' + index % 26)) + std::to_string(index);
}

TEST(ConcurrentRecordStore, ThreadsSharingGetByIdEachGetWholeCorrectRecords) {
    testsupport::TempDir dir;
    std::vector<testsupport::DbfRow> rows;
    for (int i = 0; i < kRecords; ++i) {
        rows.push_back({LabelOf(i), std::to_string(i * 7)});
    }
    const std::string path = dir.File("shared.dbf");
    testsupport::WriteDbf(path, {{"LABEL", 'C', 60, 0}, {"VALUE", 'N', 8, 0}}, rows);
    CDbfAttributeTable table("map_attr", path);
    ASSERT_TRUE(table.Open(nullptr, nullptr));
    auto* store = static_cast<CCachedRecordStore*>(table.GetStore());

    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            // Threads walk in different orders so that misses and hits on one id overlap.
            for (int step = 0; step < kRecords; ++step) {
                const int id = (step * (2 * t + 1) + t * 37) % kRecords;
                const CAttributeRecord* record = store->GetById(static_cast<std::uint32_t>(id));
                if (record == nullptr || record->GetId() != id || record->GetValueCount() != 2 ||
                    record->GetValue(0) != LabelOf(id) ||
                    record->GetValue(1) != std::to_string(id * 7)) {
                    ++wrong;
                }
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(store->GetCount(), kRecords);
}

TEST(ConcurrentRecordStore, ThreadsSharingAWalkTakeEveryRecordOnceAcrossEvictions) {
    // More records than the cache holds, so the walk evicts while other threads read.
    constexpr int kWalked = 2500;
    testsupport::TempDir dir;
    std::vector<testsupport::DbfRow> rows;
    for (int i = 0; i < kWalked; ++i) {
        rows.push_back({std::to_string(i)});
    }
    const std::string path = dir.File("walk.dbf");
    testsupport::WriteDbf(path, {{"ID", 'N', 8, 0}}, rows);
    CDbfAttributeTable table("map_attr", path);
    ASSERT_TRUE(table.Open(nullptr, nullptr));
    auto* store = static_cast<CCachedRecordStore*>(table.GetStore());
    store->MoveFirst();

    // A record may be evicted by another thread's next call, so only the results are counted.
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (store->MoveNext() != nullptr) {
                ++taken;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(taken.load(), kWalked);
    EXPECT_LE(store->GetCount(), CCachedRecordStore::kCacheLimit + 1);
}

}  // namespace
