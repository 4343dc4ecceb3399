// Files dragged from a file manager onto the main dialog, and the output it offers for them.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTest>

#include "app/SuggestedOutput.h"
#include "tests/app/DialogAccess.h"
#include "tests/app/DragAndDrop.h"
#include "tests/app/ModalDriver.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::Button;
using testsupport::DragOnto;
using testsupport::Edit;
using testsupport::ModalDriver;
using testsupport::UrlDrag;

TEST(SuggestedOutput, SameFolderAndNameWithKml) {
    const struct {
        QString shp;
        std::optional<QString> kml;
    } cases[] = {
        {"/data/roads.shp", "/data/roads.kml"},
        {"/data/ROADS.SHP", "/data/ROADS.kml"},
        {"/data/roads.old.shp", "/data/roads.old.kml"},
        {"relative/도로.shp", "relative/도로.kml"},
        {"/data/roads.Shp", std::nullopt},
        {"/data/roads.dbf", std::nullopt},
        {"/data.shp/roads", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SuggestKmlPath(c.shp), c.kml) << c.shp.toStdString();
    }
}

class Drop : public testing::Test {
protected:
    void SetUp() override { m_dialog.Create(); }

    QString Path(const std::string& name) const { return QString::fromStdString(m_dir.File(name)); }
    QUrl File(const std::string& name) const { return QUrl::fromLocalFile(Path(name)); }

    // Drops urls on the SHP field unless another control is named.
    Qt::DropAction DropUrls(const QList<QUrl>& urls, QWidget* target = nullptr) {
        const std::unique_ptr<QMimeData> data = UrlDrag(urls);
        return DragOnto(m_dialog, target != nullptr ? *target : Shp(), *data);
    }

    QLineEdit& Shp() { return Edit(m_dialog, IDC_EDIT_SHP); }
    QLineEdit& Kml() { return Edit(m_dialog, IDC_EDIT_KML); }
    QLabel& KmlLabel() {
        for (QLabel* label : m_dialog.findChildren<QLabel*>()) {
            if (label->text() == "KML File") {
                return *label;
            }
        }
        throw std::logic_error("no KML File label");
    }

    testsupport::TempDir m_dir;
    CSendaroDlg m_dialog;
    ModalDriver m_driver;  // fails the test if anything shows a message
};

TEST_F(Drop, AShapefileDroppedAnywhereFillsTheInputAndOffersTheOutput) {
    QWidget* targets[] = {&Shp(), &Kml(), &Button(m_dialog, IDOK), &KmlLabel()};
    for (QWidget* target : targets) {
        SCOPED_TRACE(target->metaObject()->className());
        Shp().setText("typed.shp");
        Kml().clear();
        EXPECT_EQ(DropUrls({File("roads.shp")}, target), Qt::CopyAction);
        EXPECT_EQ(Shp().text(), Path("roads.shp"));
        EXPECT_EQ(Kml().text(), Path("roads.kml"));
    }
    EXPECT_TRUE(m_driver.Messages().empty());
}

TEST_F(Drop, ATypedOutputIsKept) {
    QTest::keyClicks(&Kml(), "mine.kml");
    EXPECT_EQ(DropUrls({File("roads.shp")}), Qt::CopyAction);
    EXPECT_EQ(Shp().text(), Path("roads.shp"));
    EXPECT_EQ(Kml().text(), "mine.kml");
}

TEST_F(Drop, TheOfferedOutputFollowsTheInputUntilAnOutputIsChosen) {
    DropUrls({File("a.shp")});
    DropUrls({File("b.shp")}, &Kml());
    EXPECT_EQ(Kml().text(), Path("b.kml"));  // still the dialog's offer, not the user's

    // Editing the offer makes it the user's.
    QTest::keyClick(&Kml(), Qt::Key_End);
    QTest::keyClicks(&Kml(), "2");
    DropUrls({File("a.shp")});
    EXPECT_EQ(Kml().text(), Path("b.kml2"));

    // So does a dropped output, even one that names the offer.
    Kml().clear();
    DropUrls({File("a.shp")});
    DropUrls({File("a.kml")});
    DropUrls({File("c.shp")});
    EXPECT_EQ(Shp().text(), Path("c.shp"));
    EXPECT_EQ(Kml().text(), Path("a.kml"));
}

TEST_F(Drop, SeveralFilesFillEachFieldWithTheFirstOfItsKind) {
    const struct {
        const char* name;
        QList<QUrl> urls;
        QString shp;
        QString kml;
    } cases[] = {
        {"first shapefile",
         {File("notes.txt"), File("b.shp"), File("c.shp")},
         Path("b.shp"),
         Path("b.kml")},
        {"local after remote",
         {QUrl("https://example.org/a.shp"), File("B.SHP")},
         Path("B.SHP"),
         Path("B.kml")},
        {"input and output", {File("x.shp"), File("y.kml")}, Path("x.shp"), Path("y.kml")},
        {"outputs only", {File("Y.KML"), File("z.kml")}, "typed.shp", Path("Y.KML")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shp().setText("typed.shp");
        Kml().clear();
        EXPECT_EQ(DropUrls(c.urls), Qt::CopyAction);
        EXPECT_EQ(Shp().text(), c.shp);
        EXPECT_EQ(Kml().text(), c.kml);
    }
}

TEST_F(Drop, AnythingElseIsRefusedAndChangesNothing) {
    const auto urls = [](const QList<QUrl>& list) { return UrlDrag(list); };
    const auto text = [](const QString& content) {
        auto data = std::make_unique<QMimeData>();
        data->setText(content);
        return data;
    };
    const struct {
        const char* name;
        std::unique_ptr<QMimeData> data;
        Qt::DropActions offered;
        QWidget* target;
    } cases[] = {
        {"a text file", urls({File("notes.txt")}), testsupport::kFileManagerActions, &Shp()},
        {"a remote shapefile", urls({QUrl("https://example.org/roads.shp")}),
         testsupport::kFileManagerActions, &Kml()},
        {"mixed-case extension", urls({File("roads.Shp")}), testsupport::kFileManagerActions,
         &Shp()},
        {"the shapefile's table", urls({File("roads.dbf")}), testsupport::kFileManagerActions,
         &KmlLabel()},
        {"a path as text", text(Path("roads.shp")), testsupport::kFileManagerActions, &KmlLabel()},
        {"a move only", urls({File("roads.shp")}), Qt::MoveAction, &Shp()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shp().setText("typed.shp");
        Kml().clear();
        EXPECT_EQ(DragOnto(m_dialog, *c.target, *c.data, c.offered), Qt::IgnoreAction);
        EXPECT_EQ(Shp().text(), "typed.shp");
        EXPECT_EQ(Kml().text(), "");
    }
    EXPECT_TRUE(m_driver.Messages().empty());
}

TEST_F(Drop, AShapefileWhoseNameIsNoValidUtf8ConvertsUnderItsOwnName) {
    // A file manager drags such a name percent-encoded, byte for byte.
    const std::string name = "bad\xFF\xFE";
    testsupport::WriteRoads(m_dir.File(name + ".shp"));
    const QByteArray path = QByteArray::fromStdString(m_dir.File(name + ".shp"));
    DropUrls({QUrl::fromEncoded("file://" + path.toPercentEncoding("/"))});
    EXPECT_EQ(Shp().text(), QFile::decodeName(path));  // shown as well as it can be
    QTest::mouseClick(&Button(m_dialog, IDOK), Qt::LeftButton);
    EXPECT_EQ(m_driver.MessageTexts(), QStringList{"Completed"});
    EXPECT_NE(testsupport::ReadFileBytes(m_dir.File(name + ".kml")).find("<coordinates>"),
              std::string::npos);

    // A field the user edits afterwards names what it shows.
    Shp().setText(Shp().text() + "x");
    QTest::mouseClick(&Button(m_dialog, IDOK), Qt::LeftButton);
    EXPECT_EQ(m_driver.MessageTexts(), (QStringList{"Completed", "Shp File is not found."}));
}

TEST_F(Drop, ADroppedShapefileConvertsIntoTheOfferedFile) {
    testsupport::WriteRoads(m_dir.File("roads.shp"));
    DropUrls({File("roads.shp")});
    QTest::mouseClick(&Button(m_dialog, IDOK), Qt::LeftButton);
    EXPECT_EQ(m_driver.MessageTexts(), QStringList{"Completed"});
    EXPECT_NE(testsupport::ReadFileBytes(m_dir.File("roads.kml")).find("<coordinates>"),
              std::string::npos);
}

}  // namespace
