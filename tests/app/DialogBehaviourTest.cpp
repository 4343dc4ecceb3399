// The main dialog driven by keys and clicks: start, convert, end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include "app/SendaroApp.h"
#include "tests/app/DialogAccess.h"
#include "tests/app/ModalDriver.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::Button;
using testsupport::Edit;
using testsupport::ModalDriver;

// Runs the application's start-up with steps for the main dialog; the last step should end it.
bool RunApp(CSendaroApp& app, ModalDriver& driver) {
    const bool result = app.InitInstance();
    EXPECT_TRUE(driver.StepsDone());
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    return result;
}

TEST(SendaroApp, EnterRightAfterStartReportsTheMissingShapefile) {
    CSendaroApp app;
    ModalDriver driver;
    QString focusAtStart;
    QWidget* dialog = nullptr;
    driver.Then([&](QWidget* modal) {
        dialog = modal;
        EXPECT_EQ(modal, app.m_pMainWnd);
        QWidget* focus = QApplication::focusWidget();
        if (auto* button = qobject_cast<QPushButton*>(focus)) {
            focusAtStart = button->text();
        }
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_TRUE(modal->isVisible());
        return true;
    });
    driver.Then([](QWidget* modal) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(modal->isVisible());
        return true;
    });

    EXPECT_FALSE(RunApp(app, driver));

    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(focusAtStart, "OK");
    ASSERT_EQ(driver.MessageTexts(), QStringList{"Shp File is not found."});
    const testsupport::ShownMessage& box = driver.Messages().front();
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.title, "Sendaro");
    EXPECT_EQ(box.owner, dialog);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(QCoreApplication::organizationName(),
              QString::fromUtf8("로컬 응용 프로그램 마법사에서 생성된 응용 프로그램"));
}

TEST(SendaroApp, EscapeOrCloseEndsTheDialogWithoutAMessage) {
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Close");
        CSendaroApp app;
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            auto& dialog = dynamic_cast<CSendaroDlg&>(*modal);
            Edit(dialog, IDC_EDIT_SHP).setText("typed but never converted");
            if (byEscape) {
                QTest::keyClick(&Edit(dialog, IDC_EDIT_SHP), Qt::Key_Escape);
            } else {
                QTest::mouseClick(&Button(dialog, IDCANCEL), Qt::LeftButton);
            }
            return true;
        });
        EXPECT_FALSE(RunApp(app, driver));
        EXPECT_TRUE(driver.Messages().empty());
    }
}

class SendaroDialog : public testing::Test {
protected:
    void SetUp() override {
        testsupport::WriteRoads(m_shpPath);
        m_dialog.Create();
    }

    testsupport::TempDir m_dir;
    const std::string m_shpPath = m_dir.File("roads.shp");
    const std::string m_kmlPath = m_dir.File("roads.kml");
    CSendaroDlg m_dialog;
};

TEST_F(SendaroDialog, OkTwiceConvertsTwiceAndKeepsTheTypedFields) {
    QTest::keyClicks(&Edit(m_dialog, IDC_EDIT_SHP), QString::fromStdString(m_shpPath));
    QTest::keyClicks(&Edit(m_dialog, IDC_EDIT_KML), QString::fromStdString(m_kmlPath));
    ModalDriver driver;

    QTest::mouseClick(&Button(m_dialog, IDOK), Qt::LeftButton);
    const std::string first = testsupport::ReadFileBytes(m_kmlPath);
    testsupport::WriteFileBytes(m_kmlPath, "stale");
    // Enter in an edit field is OK as well.
    QTest::keyClick(&Edit(m_dialog, IDC_EDIT_KML), Qt::Key_Return);

    EXPECT_EQ(driver.MessageTexts(), (QStringList{"Completed", "Completed"}));
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(Edit(m_dialog, IDC_EDIT_SHP).text().toStdString(), m_shpPath);
    EXPECT_EQ(Edit(m_dialog, IDC_EDIT_KML).text().toStdString(), m_kmlPath);
    EXPECT_NE(first.find("<coordinates>"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFileBytes(m_kmlPath), first);
}

TEST_F(SendaroDialog, FieldsArePassedAsTheyStand) {
    // A leading blank is part of the path: no such file.
    Edit(m_dialog, IDC_EDIT_SHP).setText(" " + QString::fromStdString(m_shpPath));
    Edit(m_dialog, IDC_EDIT_KML).setText(QString::fromStdString(m_kmlPath));
    ModalDriver driver;
    QTest::mouseClick(&Button(m_dialog, IDOK), Qt::LeftButton);
    EXPECT_EQ(driver.MessageTexts(), QStringList{"Shp File is not found."});
    EXPECT_FALSE(std::filesystem::exists(m_kmlPath));

    // An empty output path: the conversion reports it and still completes.
    Edit(m_dialog, IDC_EDIT_SHP).setText(QString::fromStdString(m_shpPath));
    Edit(m_dialog, IDC_EDIT_KML).clear();
    QTest::mouseClick(&Button(m_dialog, IDOK), Qt::LeftButton);
    EXPECT_EQ(driver.MessageTexts(),
              (QStringList{"Shp File is not found.", "Kml file is not accessed.", "Completed"}));
}

}  // namespace
