// The wait cursor while the dialog converts, and the normal one over every message.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTest>

#include "app/BusyCursor.h"
#include "tests/app/DialogAccess.h"
#include "tests/app/ModalDriver.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::Edit;

std::optional<Qt::CursorShape> OverrideCursor() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr ? std::optional(cursor->shape()) : std::nullopt;
}

TEST(BusyCursor, WaitsUntilDestroyedAndLiftsForWhatItShows) {
    // Whatever cursor the program had before comes back, both while showing and after.
    for (const std::optional<Qt::CursorShape> before :
         {std::optional<Qt::CursorShape>(), std::optional(Qt::CrossCursor)}) {
        SCOPED_TRACE(before ? "over another override cursor" : "over the normal cursor");
        if (before) {
            QGuiApplication::setOverrideCursor(QCursor(*before));
        }
        {
            CBusyCursor busy;
            EXPECT_EQ(OverrideCursor(), Qt::WaitCursor);
            bool shown = false;
            busy.WithNormalCursor([&] {
                shown = true;
                EXPECT_EQ(OverrideCursor(), before);
            });
            EXPECT_TRUE(shown);
            EXPECT_EQ(OverrideCursor(), Qt::WaitCursor);
        }
        EXPECT_EQ(OverrideCursor(), before);
        if (before) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
}

TEST(BusyCursor, EveryMessageOfAConversionShowsWithTheNormalCursor) {
    testsupport::TempDir dir;
    const QString shpPath = QString::fromStdString(dir.File("roads.shp"));
    testsupport::WriteRoads(shpPath.toStdString());
    const struct {
        QString shp;
        QString kml;
        QStringList messages;
    } cases[] = {
        {"missing.shp", "out.kml", {"Shp File is not found."}},
        {shpPath, "", {"Kml file is not accessed.", "Completed"}},
        {shpPath, QString::fromStdString(dir.File("roads.kml")), {"Completed"}},
    };
    CSendaroDlg dialog;
    dialog.Create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.messages.join(" / ").toStdString());
        Edit(dialog, IDC_EDIT_SHP).setText(c.shp);
        Edit(dialog, IDC_EDIT_KML).setText(c.kml);
        testsupport::ModalDriver driver;
        QTest::keyClick(&Edit(dialog, IDC_EDIT_KML), Qt::Key_Return);
        EXPECT_EQ(driver.MessageTexts(), c.messages);
        for (const testsupport::ShownMessage& message : driver.Messages()) {
            EXPECT_EQ(message.overrideCursor, std::nullopt) << message.text.toStdString();
        }
        EXPECT_EQ(OverrideCursor(), std::nullopt);
    }
}

}  // namespace
