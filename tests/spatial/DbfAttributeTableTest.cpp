#include "spatial/DbfAttributeTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "spatial/CachedRecordStore.h"
#include "spatial/FieldDef.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::DbfField;
using testsupport::TempDir;

// Three records over one field of each kind a shapefile's table carries.
const std::vector<DbfField> kFields = {
    {"NAME", 'C', 20, 0},  {"COUNT", 'N', 9, 0}, {"RATIO", 'N', 12, 2},  {"SHARE", 'F', 12, 3},
    {"ACTIVE", 'L', 1, 0}, {"SINCE", 'D', 8, 0}, {"BIGNUM", 'N', 15, 0}, {"NOTE", 'M', 10, 0},
};
const std::vector<testsupport::DbfRow> kRows = {
    {"  first  ", "10", "1.5", "0.125", "T", "20240131", "7", "m0"},
    {"second", "-20", "2.25", "0.5", "F", "19991231", "8", "m1"},
    {"third", "30", "3", "1", "T", "20000101", "9", ""},
};

class DbfAttributeTableTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::WriteDbf(m_path, kFields, kRows); }

    CCachedRecordStore* OpenStore(CDbfAttributeTable& table) {
        EXPECT_TRUE(table.Open(nullptr, nullptr));
        return static_cast<CCachedRecordStore*>(table.GetStore());
    }

    TempDir m_dir;
    std::string m_path = m_dir.File("attrs.dbf");
};

TEST_F(DbfAttributeTableTest, OpenReadsFieldNamesAndTypeCodesButNoRecord) {
    CDbfAttributeTable table("map_attr", m_path);
    CCachedRecordStore* store = OpenStore(table);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(table.IsLoaded());
    EXPECT_EQ(store->GetCount(), 0);

    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {"NAME", kFieldText},      {"COUNT", kFieldInteger}, {"RATIO", kFieldReal},
        {"SHARE", kFieldReal},     {"ACTIVE", kFieldOther},  {"SINCE", kFieldInteger},
        {"BIGNUM", kFieldInteger}, {"NOTE", kFieldText},
    };
    const CFieldDefList* defs = store->GetFieldDefs();
    ASSERT_EQ(defs->GetCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(defs->GetAt(i)->GetName(), expected[i].first) << i;
        EXPECT_EQ(defs->GetAt(i)->GetType(), expected[i].second) << expected[i].first;
    }
}

TEST_F(DbfAttributeTableTest, OpenAcceptsOnlyExactLowerOrUpperCaseExtension) {
    struct Case {
        std::string name;
        bool opens;
    };
    for (const Case& c : {Case{"upper.DBF", true}, Case{"mixed.Dbf", false},
                          Case{"other.shp", false}, Case{"bare", false}}) {
        const std::string path = m_dir.File(c.name);
        std::filesystem::copy_file(m_path, path);
        CDbfAttributeTable table("map_attr", path);
        EXPECT_EQ(table.Open(nullptr, nullptr), c.opens) << c.name;
        EXPECT_EQ(table.GetStore() != nullptr, c.opens) << c.name;
    }
}

TEST_F(DbfAttributeTableTest, OpenFailsWithoutAFileOrOnOneThatIsNoTable) {
    testsupport::WriteFileBytes(m_dir.File("junk.dbf"), "not a dBASE file");
    std::filesystem::create_directory(m_dir.File("folder.dbf"));
    for (const char* name : {"missing.dbf", "junk.dbf", "folder.dbf"}) {
        CDbfAttributeTable table("map_attr", m_dir.File(name));
        EXPECT_FALSE(table.Open(nullptr, nullptr)) << name;
        EXPECT_EQ(table.GetStore(), nullptr) << name;
    }
}

TEST_F(DbfAttributeTableTest, SecondOpenReplacesTheFirstHandleAndStore) {
    CDbfAttributeTable table("map_attr", m_path);
    CCachedRecordStore* store = OpenStore(table);
    ASSERT_NE(store->GetById(0), nullptr);
    EXPECT_TRUE(table.Open(nullptr, nullptr));
    ASSERT_NE(table.GetStore(), nullptr);
    EXPECT_EQ(table.GetStore()->GetCount(), 0);

    std::filesystem::remove(m_path);
    EXPECT_FALSE(table.Open(nullptr, nullptr));
    EXPECT_EQ(table.GetStore(), nullptr);
}

TEST_F(DbfAttributeTableTest, LoadRecordsKeepsTheReadableListedRecords) {
    CDbfAttributeTable table("map_attr", m_path);
    CCachedRecordStore* store = OpenStore(table);
    EXPECT_EQ(table.LoadRecords({2, 3, -1, 0}, nullptr), 2);
    EXPECT_TRUE(table.IsLoaded());
    ASSERT_NE(store->GetById(0), nullptr);
    const CAttributeRecord* first = store->GetById(0);
    ASSERT_EQ(first->GetValueCount(), kFields.size());
    const std::vector<std::string> values = {"first", "10",       "1.50", "0.125",
                                             "T",     "20240131", "7",    "m0"};
    for (std::size_t f = 0; f < values.size(); ++f) {
        EXPECT_EQ(first->GetValue(static_cast<std::uint32_t>(f)), values[f]) << f;
    }
    EXPECT_EQ(store->GetById(2)->GetValue(7), "");  // a null text reads as empty
    EXPECT_EQ(store->GetById(1)->GetValue(3), "0.500");
    EXPECT_EQ(store->GetCount(), 3);  // GetById(1) fetched it on demand

    EXPECT_EQ(table.LoadRecords({}, nullptr), 0);  // empties the store first
    EXPECT_TRUE(table.IsLoaded());
    EXPECT_EQ(store->GetCount(), 0);
}

TEST_F(DbfAttributeTableTest, AnIdListedTwiceGivesOneRecord) {
    CDbfAttributeTable table("map_attr", m_path);
    CCachedRecordStore* store = OpenStore(table);
    EXPECT_EQ(table.LoadRecords({1, 2, 1}, nullptr), 2);
    ASSERT_NE(store->FindByValue(0, "second"), nullptr);
    EXPECT_EQ(store->FindByValue(0, "second")->GetId(), 1);
    // The sanitizer build reports the first record of id 1 if it was not deleted.
}

TEST_F(DbfAttributeTableTest, RaisedCancelFlagStopsBeforeTheFirstId) {
    CDbfAttributeTable table("map_attr", m_path);
    CCachedRecordStore* store = OpenStore(table);
    ASSERT_NE(store->GetById(2), nullptr);
    const bool cancel = true;
    EXPECT_EQ(table.LoadRecords({0, 1}, &cancel), 0);
    EXPECT_FALSE(table.IsLoaded());
    EXPECT_EQ(store->GetCount(), 0);
}

TEST_F(DbfAttributeTableTest, TableWithoutStoreLoadsNothing) {
    CDbfAttributeTable table("map_attr", m_dir.File("missing.dbf"));
    EXPECT_EQ(table.LoadRecords({0}, nullptr), 0);
    EXPECT_FALSE(table.IsLoaded());
    EXPECT_FALSE(table.Open(nullptr, nullptr));
    EXPECT_EQ(table.LoadRecords({0}, nullptr), 0);
    EXPECT_FALSE(table.IsLoaded());
}

TEST_F(DbfAttributeTableTest, LoadCountsTheOtherSourcesStore) {
    CDbfAttributeTable source("other", m_path);
    OpenStore(source);
    source.LoadRecords({0, 1}, nullptr);
    CDbfAttributeTable table("map_attr", m_path);
    EXPECT_EQ(table.Load(&source, 0), 2);
    EXPECT_TRUE(table.IsLoaded());
    EXPECT_EQ(table.GetStore(), nullptr);  // it reads nothing of its own
    EXPECT_EQ(table.Load(nullptr, 0), 0);
}

TEST(DbfAttributeTableWithoutFields, RecordsExistOnlyInsideTheFile) {
    TempDir dir;
    const std::string path = dir.File("empty.dbf");
    testsupport::WriteFieldlessDbf(path, 3);
    CDbfAttributeTable table("map_attr", path);
    ASSERT_TRUE(table.Open(nullptr, nullptr));
    EXPECT_EQ(table.LoadRecords({0, 2, 3, 1000, -5}, nullptr), 2);
    auto* store = static_cast<CCachedRecordStore*>(table.GetStore());
    EXPECT_EQ(store->GetById(1)->GetValueCount(), 0u);

    int walked = 0;
    store->MoveFirst();
    while (store->MoveNext() != nullptr) {
        ++walked;
    }
    EXPECT_EQ(walked, 3);
}

}  // namespace
