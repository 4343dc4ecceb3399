// The browse buttons and their file choosers, driven through Qt's own chooser.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTest>

#include "tests/app/DialogAccess.h"
#include "tests/app/ModalDriver.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::Button;
using testsupport::Edit;
using testsupport::ModalDriver;

struct Chooser {
    const char* name;
    int button;
    int field;
    QFileDialog::AcceptMode mode;
    QStringList filters;
    QString defaultSuffix;
};

const Chooser kChoosers[] = {
    {"shp",
     IDC_BUTTON_SHP,
     IDC_EDIT_SHP,
     QFileDialog::AcceptOpen,
     {"SHP Files (*.shp)", "All Files (*.*)"},
     ""},
    {"kml",
     IDC_BUTTON_KML,
     IDC_EDIT_KML,
     QFileDialog::AcceptSave,
     {"KML Files (*.kml)", "All Files (*.*)"},
     "kml"},
};

class Browse : public testing::Test {
protected:
    void SetUp() override {
        m_dialog.Create();
        Edit(m_dialog, IDC_EDIT_SHP).setText("typed.shp");
        Edit(m_dialog, IDC_EDIT_KML).setText("typed.kml");
    }

    // Clicks the chooser's button and hands the chooser that opens to action.
    void Choose(const Chooser& chooser, std::function<void(QFileDialog&)> action) {
        ModalDriver driver;
        bool opened = false;
        driver.OnNextChooser([&](QFileDialog& dialog) {
            opened = true;
            action(dialog);
        });
        QTest::mouseClick(&Button(m_dialog, chooser.button), Qt::LeftButton);
        EXPECT_TRUE(opened);
        m_messages = driver.MessageTexts();
    }

    testsupport::TempDir m_dir;
    CSendaroDlg m_dialog;
    QStringList m_messages;
};

TEST_F(Browse, CancelLeavesBothFields) {
    for (const Chooser& chooser : kChoosers) {
        SCOPED_TRACE(chooser.name);
        Choose(chooser, [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.acceptMode(), chooser.mode);
            EXPECT_EQ(dialog.nameFilters(), chooser.filters);
            EXPECT_EQ(dialog.selectedNameFilter(), chooser.filters.first());
            EXPECT_EQ(dialog.defaultSuffix(), chooser.defaultSuffix);
            EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(Edit(m_dialog, IDC_EDIT_SHP).text(), "typed.shp");
        EXPECT_EQ(Edit(m_dialog, IDC_EDIT_KML).text(), "typed.kml");
        EXPECT_TRUE(m_messages.isEmpty());
    }
}

TEST_F(Browse, ChosenFileReplacesTheWholeField) {
    const std::string shpPath = m_dir.File("roads.shp");
    testsupport::WriteRoads(shpPath);
    Choose(kChoosers[0], [&](QFileDialog& dialog) {
        testsupport::EnterFileName(dialog, QString::fromStdString(shpPath));
    });
    EXPECT_EQ(Edit(m_dialog, IDC_EDIT_SHP).text().toStdString(), shpPath);
    EXPECT_EQ(Edit(m_dialog, IDC_EDIT_KML).text(), "typed.kml");

    // A name typed without an extension gets ".kml".
    Choose(kChoosers[1], [&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(m_dir.Path().string()));
        testsupport::EnterFileName(dialog, "roads");
    });
    EXPECT_EQ(Edit(m_dialog, IDC_EDIT_KML).text().toStdString(), m_dir.File("roads.kml"));
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(Browse, AChosenShapefileOffersTheOutputOnlyWhenItsFieldIsEmpty) {
    const std::string shpPath = m_dir.File("roads.shp");
    testsupport::WriteRoads(shpPath);
    const auto chooseRoads = [&] {
        Choose(kChoosers[0], [&](QFileDialog& dialog) {
            testsupport::EnterFileName(dialog, QString::fromStdString(shpPath));
        });
    };
    chooseRoads();
    EXPECT_EQ(Edit(m_dialog, IDC_EDIT_KML).text(), "typed.kml");

    Edit(m_dialog, IDC_EDIT_KML).clear();
    chooseRoads();
    EXPECT_EQ(Edit(m_dialog, IDC_EDIT_KML).text().toStdString(), m_dir.File("roads.kml"));
}

TEST_F(Browse, ChoosingAnExistingOutputAsksBeforeReplacingIt) {
    const std::string kmlPath = m_dir.File("old.kml");
    testsupport::WriteFileBytes(kmlPath, "old");
    Choose(kChoosers[1], [&](QFileDialog& dialog) {
        testsupport::EnterFileName(dialog, QString::fromStdString(kmlPath));
    });
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.front().contains("old.kml")) << m_messages.front().toStdString();
    EXPECT_EQ(Edit(m_dialog, IDC_EDIT_KML).text().toStdString(), kmlPath);
    EXPECT_EQ(testsupport::ReadFileBytes(kmlPath), "old");  // choosing writes nothing
}

TEST_F(Browse, EnterOnAFocusedBrowseButtonOpensItsChooser) {
    Button(m_dialog, IDC_BUTTON_KML).setFocus();
    ModalDriver driver;
    bool opened = false;
    driver.OnNextChooser([&](QFileDialog& dialog) {
        opened = dialog.acceptMode() == QFileDialog::AcceptSave;
        dialog.reject();
    });
    QTest::keyClick(&Button(m_dialog, IDC_BUTTON_KML), Qt::Key_Return);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(Browse, ChosenPathsConvertLikeTypedOnes) {
    const std::string shpPath = m_dir.File("roads.shp");
    const std::string typedKml = m_dir.File("typed.kml");
    testsupport::WriteRoads(shpPath);
    Edit(m_dialog, IDC_EDIT_SHP).setText(QString::fromStdString(shpPath));
    Edit(m_dialog, IDC_EDIT_KML).setText(QString::fromStdString(typedKml));
    {
        ModalDriver driver;
        QTest::mouseClick(&Button(m_dialog, IDOK), Qt::LeftButton);
        EXPECT_EQ(driver.MessageTexts(), QStringList{"Completed"});
    }
    Edit(m_dialog, IDC_EDIT_SHP).setText("elsewhere.shp");
    Choose(kChoosers[0], [&](QFileDialog& dialog) {
        testsupport::EnterFileName(dialog, QString::fromStdString(shpPath));
    });
    Choose(kChoosers[1], [&](QFileDialog& dialog) {
        testsupport::EnterFileName(dialog, QString::fromStdString(m_dir.File("chosen.kml")));
    });
    ModalDriver driver;
    QTest::mouseClick(&Button(m_dialog, IDOK), Qt::LeftButton);
    EXPECT_EQ(driver.MessageTexts(), QStringList{"Completed"});
    EXPECT_EQ(testsupport::ReadFileBytes(m_dir.File("chosen.kml")),
              testsupport::ReadFileBytes(typedKml));
}

}  // namespace
