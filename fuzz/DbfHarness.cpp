// Opens the fuzzer's bytes as the .dbf of an attribute table and reads it every way the
// table and its cached record store offer, trapping on a result they do not promise.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/ScratchDir.h"
#include "spatial/AttributeRecord.h"
#include "spatial/CachedRecordStore.h"
#include "spatial/DbfAttributeTable.h"

namespace {

// Enough steps to pass the cache eviction at 1001 records at least once.
constexpr int kWalkCap = 2100;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "violated: %s\n", what);
        __builtin_trap();
    }
}

// Reads every byte of every value, so that a value pointing at freed or foreign memory shows.
std::size_t TouchValues(const CAttributeRecord& record) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < record.GetValueCount(); ++i) {
        const std::string& value = record.GetValue(static_cast<std::uint32_t>(i));
        for (char c : value) {
            total += static_cast<unsigned char>(c);
        }
    }
    return total;
}

void LoadListedRecords(CDbfAttributeTable& table) {
    const bool cancel = false;
    const std::vector<std::int32_t> ids{0, 1, 2, 1, -1, 1499, std::numeric_limits<int>::max()};
    const int count = table.LoadRecords(ids, &cancel);
    Check(table.IsLoaded(), "LoadRecords left the table unloaded");
    Check(count >= 0 && count <= 4, "LoadRecords holds more records than distinct readable ids");
    Check(count == table.GetStore()->GetCount(), "LoadRecords miscounted its store");
}

void WalkRecords(CCachedRecordStore& store) {
    store.MoveFirst();
    for (int i = 0; i < kWalkCap; ++i) {
        CAttributeRecord* record = store.MoveNext();
        if (record == nullptr) {
            break;
        }
        Check(record->GetId() == i, "the walk returned records out of file order");
        TouchValues(*record);
        Check(store.GetCount() <= CCachedRecordStore::kCacheLimit + 1,
              "the walk let the cache grow past its limit");
    }
}

void LookUpRecords(CCachedRecordStore& store) {
    Check(store.GetById(std::numeric_limits<std::uint32_t>::max()) == nullptr,
          "GetById gave a record for an index outside the file");
    CAttributeRecord* first = store.GetById(0);
    if (first != nullptr) {
        Check(store.GetById(0) == first, "a second GetById read the record again");
        TouchValues(*first);
        if (first->GetValueCount() > 0) {
            const std::string value = first->GetValue(0);
            CAttributeRecord* found = store.FindByValue(0, value);
            Check(found != nullptr && found->ValueEquals(0, value),
                  "FindByValue missed a value the store holds");
        }
    }
    Check(store.FindByValue(-1, "") == nullptr, "FindByValue matched a negative field index");
    Check(store.FindByValue(1 << 20, "") == nullptr, "FindByValue matched a missing field");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::ScratchDir dir;
    fuzzsupport::WriteBytes(dir.File("in.dbf"),
                            std::string(reinterpret_cast<const char*>(data), size));
    CDbfAttributeTable table("map_attr", dir.File("in.dbf"));
    const bool cancel = false;
    if (!table.Open(&cancel, nullptr)) {
        Check(table.GetStore() == nullptr, "a failed Open left a store");
        return 0;
    }
    // Open creates this store and no other.
    auto* store = static_cast<CCachedRecordStore*>(table.GetStore());
    Check(store != nullptr && store->GetCount() == 0, "Open gave no empty store");
    LoadListedRecords(table);
    WalkRecords(*store);
    LookUpRecords(*store);
    return 0;
}
