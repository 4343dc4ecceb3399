#include "spatial/RecordStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "spatial/AttributeRecord.h"
#include "spatial/FieldDef.h"
#include "spatial/MapFeatureStore.h"

namespace {

// A feature that counts its destructions, to see what a store deletes and how often.
class CCountedFeature : public CFeature {
public:
    CCountedFeature(std::int32_t id, int& deletions) : CFeature(id), m_deletions(deletions) {}
    ~CCountedFeature() override { ++m_deletions; }

private:
    int& m_deletions;
};

std::vector<std::uint32_t> WalkIds(CMapFeatureStore& store) {
    std::vector<std::uint32_t> ids;
    store.MoveFirst();
    while (CFeature* feature = store.MoveNext()) {
        ids.push_back(static_cast<std::uint32_t>(feature->GetId()));
    }
    return ids;
}

CAttributeRecord* MakeRecord(std::int32_t id, const std::vector<std::string>& values) {
    auto* record = new CAttributeRecord(id);
    for (const std::string& value : values) {
        record->AddValue(value);
    }
    return record;
}

TEST(MapFeatureStore, WalksInAscendingUnsignedIdOrder) {
    CMapFeatureStore store(0);
    const std::int32_t high = static_cast<std::int32_t>(0x80000000u);  // 2^31, negative signed
    for (std::int32_t id : {5, high, 2, -1, 9}) {
        store.Add(new CFeature(id));
    }
    EXPECT_EQ(store.GetCount(), 5);
    EXPECT_EQ(WalkIds(store), (std::vector<std::uint32_t>{2, 5, 9, 0x80000000u, 0xFFFFFFFFu}));
    EXPECT_EQ(store.MoveNext(), nullptr);
}

TEST(MapFeatureStore, AddUnderAnIdAlreadyHeldDeletesTheReplacedFeature) {
    int deletions = 0;
    {
        CMapFeatureStore store(0);
        auto* first = new CCountedFeature(3, deletions);
        auto* second = new CCountedFeature(3, deletions);
        store.Add(first);
        store.Add(first);  // the very object again: kept, not deleted
        EXPECT_EQ(deletions, 0);
        store.Add(second);
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(store.GetCount(), 1);
        store.MoveFirst();
        EXPECT_EQ(store.MoveNext(), second);
    }
    EXPECT_EQ(deletions, 2);
}

TEST(MapFeatureStore, RemoveAllDeletesEveryFeatureOnceAndEndsAnyWalk) {
    int deletions = 0;
    CMapFeatureStore store(0);
    for (std::int32_t id : {1, 2, 3}) {
        store.Add(new CCountedFeature(id, deletions));
    }
    store.MoveFirst();
    ASSERT_NE(store.MoveNext(), nullptr);
    store.RemoveAll();
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_EQ(store.MoveNext(), nullptr);  // the walk begun before is over, not dangling
    store.MoveFirst();
    EXPECT_EQ(store.MoveNext(), nullptr);
}

TEST(RecordStore, GetByIdGivesTheRecordAddedLastUnderThatId) {
    CRecordStore store(new CFieldDefList);
    store.Add(MakeRecord(4, {"old"}));
    CAttributeRecord* second = MakeRecord(4, {"new"});
    store.Add(second);
    EXPECT_EQ(store.GetCount(), 1);
    EXPECT_EQ(store.GetById(4), second);
    EXPECT_EQ(store.GetById(5), nullptr);
}

TEST(RecordStore, FindByValueMatchesWholeValuesExactlyAndPrefersTheLowerId) {
    CRecordStore store(new CFieldDefList);
    store.Add(MakeRecord(7, {"x", "abc"}));
    store.Add(MakeRecord(1, {"x", "abc "}));
    store.Add(MakeRecord(2, {"x", "ABC"}));
    store.Add(MakeRecord(3, {"x", "abc"}));
    store.Add(MakeRecord(0, {"x"}));  // no second value: never a match, never read past

    CAttributeRecord* found = store.FindByValue(1, "abc");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetId(), 3);
    EXPECT_EQ(store.FindByValue(1, "ab"), nullptr);
    EXPECT_EQ(store.FindByValue(1, ""), nullptr);
    EXPECT_EQ(store.FindByValue(2, ""), nullptr);
    EXPECT_EQ(store.FindByValue(-1, "x"), nullptr);
    EXPECT_EQ(store.FindByValue(0, "x")->GetId(), 0);
}

TEST(AttributeRecord, ValuesComeBackInOrderAndNonePastTheLast) {
    std::unique_ptr<CAttributeRecord> record(MakeRecord(0, {"a", std::string("b\0c", 3)}));
    ASSERT_EQ(record->GetValueCount(), 2u);
    EXPECT_EQ(record->GetValue(0), "a");
    EXPECT_EQ(record->GetValue(1), std::string("b\0c", 3));
    EXPECT_EQ(record->GetValue(2), "");
    EXPECT_FALSE(record->ValueEquals(2, ""));
}

TEST(FieldDefList, KeepsDefinitionsInOrderAndDeletesThemWithTheStore) {
    auto* defs = new CFieldDefList;
    defs->Add(new CFieldDef("NAME", kFieldText));
    defs->Add(new CFieldDef("NAME", kFieldInteger));  // duplicates are not refused
    CRecordStore store(defs);
    ASSERT_EQ(store.GetFieldDefs()->GetCount(), 2u);
    EXPECT_EQ(store.GetFieldDefs()->GetAt(1)->GetType(), kFieldInteger);
    EXPECT_TRUE(store.GetFieldDefs()->GetAt(0)->GetFlag());
    EXPECT_EQ(store.GetFieldDefs()->GetAt(2), nullptr);
    store.Add(MakeRecord(0, {"v"}));
    // The sanitizer build reports anything the store's destruction leaves behind.
}

}  // namespace
