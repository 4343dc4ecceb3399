#include "spatial/CachedRecordStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spatial/DbfAttributeTable.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::DbfRow;
using testsupport::TempDir;

// "r<index>", the label of record index. Appended rather than built with operator+, which
// GCC 12's -Wrestrict misreads in optimised builds.
std::string Label(int index) {
    std::string label = "r";
    label += std::to_string(index);
    return label;
}

// A table of count records whose fields are "r<index>" and the index as a number.
std::string WriteNumberedDbf(const TempDir& dir, int count) {
    std::vector<DbfRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({Label(i), std::to_string(i)});
    }
    const std::string path = dir.File("numbered.dbf");
    testsupport::WriteDbf(path, {{"LABEL", 'C', 10, 0}, {"INDEX", 'N', 6, 0}}, rows);
    return path;
}

class CachedRecordStoreTest : public ::testing::Test {
protected:
    CCachedRecordStore* OpenStore(int recordCount) {
        m_table =
            std::make_unique<CDbfAttributeTable>("map_attr", WriteNumberedDbf(m_dir, recordCount));
        EXPECT_TRUE(m_table->Open(nullptr, nullptr));
        return static_cast<CCachedRecordStore*>(m_table->GetStore());
    }

    TempDir m_dir;
    std::unique_ptr<CDbfAttributeTable> m_table;
};

TEST_F(CachedRecordStoreTest, GetByIdReadsOnceAndCachesOnlyWholeRecords) {
    CCachedRecordStore* store = OpenStore(3);
    CAttributeRecord* record = store->GetById(2);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetId(), 2);
    ASSERT_EQ(record->GetValueCount(), 2u);
    EXPECT_EQ(record->GetValue(0), "r2");
    EXPECT_EQ(record->GetValue(1), "2");
    EXPECT_EQ(store->GetById(2), record);
    EXPECT_EQ(store->GetCount(), 1);

    for (std::uint32_t outside : {3u, 0xFFFFFFFFu, 0x80000000u}) {
        EXPECT_EQ(store->GetById(outside), nullptr) << outside;
    }
    EXPECT_EQ(store->GetCount(), 1);
}

TEST_F(CachedRecordStoreTest, WalkDropsTheCacheOncePastAThousandRecords) {
    CCachedRecordStore* store = OpenStore(1500);
    store->MoveFirst();
    for (int call = 1; call <= 1001; ++call) {
        CAttributeRecord* record = store->MoveNext();
        ASSERT_NE(record, nullptr) << call;
        ASSERT_EQ(record->GetId(), call - 1);
        ASSERT_EQ(record->GetValue(0), Label(call - 1));
    }
    EXPECT_EQ(store->GetCount(), 1001);

    CAttributeRecord* record = store->MoveNext();  // call 1002
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetId(), 1001);
    EXPECT_EQ(store->GetCount(), 1);

    for (int call = 1003; call <= 1500; ++call) {
        ASSERT_NE(store->MoveNext(), nullptr) << call;
    }
    EXPECT_EQ(store->MoveNext(), nullptr);  // call 1501
    EXPECT_EQ(store->MoveNext(), nullptr);  // call 1502

    store->MoveFirst();
    ASSERT_NE(store->MoveNext(), nullptr);
    EXPECT_EQ(store->MoveNext()->GetId(), 1);
}

TEST_F(CachedRecordStoreTest, FindByValueSearchesOnlyFetchedRecords) {
    CCachedRecordStore* store = OpenStore(3);
    EXPECT_EQ(store->FindByValue(0, "r1"), nullptr);
    EXPECT_EQ(store->GetCount(), 0);
    CAttributeRecord* fetched = store->GetById(1);
    EXPECT_EQ(store->FindByValue(0, "r1"), fetched);
    EXPECT_EQ(store->FindByValue(0, "R1"), nullptr);
}

TEST_F(CachedRecordStoreTest, HeaderClaimingMoreRecordsThanTheFileHoldsEndsAtTheData) {
    const std::string path = WriteNumberedDbf(m_dir, 4);
    testsupport::SetDbfRecordCount(path, 0x7FFFFFFFu);
    CDbfAttributeTable table("map_attr", path);
    ASSERT_TRUE(table.Open(nullptr, nullptr));
    auto* store = static_cast<CCachedRecordStore*>(table.GetStore());
    store->MoveFirst();
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(store->MoveNext(), nullptr) << i;
    }
    EXPECT_EQ(store->MoveNext(), nullptr);
    EXPECT_EQ(store->GetById(100000), nullptr);
    EXPECT_EQ(table.LoadRecords({3, 4, 0x7FFFFFFE}, nullptr), 1);
}

TEST_F(CachedRecordStoreTest, FieldlessTableClaimingMoreRecordsEndsAtTheData) {
    // Without fields no read can fail, so only the file size tells where the records end.
    const std::string path = m_dir.File("fieldless.dbf");
    testsupport::WriteFieldlessDbf(path, 3);
    testsupport::SetDbfRecordCount(path, 0x7FFFFFFFu);
    CDbfAttributeTable table("map_attr", path);
    ASSERT_TRUE(table.Open(nullptr, nullptr));
    auto* store = static_cast<CCachedRecordStore*>(table.GetStore());
    store->MoveFirst();
    int walked = 0;
    while (walked <= 3 && store->MoveNext() != nullptr) {
        ++walked;
    }
    EXPECT_EQ(walked, 3);
}

}  // namespace
