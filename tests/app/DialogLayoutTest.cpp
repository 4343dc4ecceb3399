// The main dialog as the template lays it out: frame, font, controls, tab order and icon.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>

#include "app/DialogMetrics.h"
#include "tests/app/DialogAccess.h"

namespace {

TEST(DialogUnits, ScaleEachValueToTheNearestPixel) {
    struct Case {
        DialogRect units;
        DialogBaseUnits base;
        QRect pixels;
    };
    const Case cases[] = {
        {{129, 52, 38, 17}, {7, 15}, QRect(226, 98, 67, 32)},  // 225.75, 97.5, 66.5, 31.875
        {{0, 0, 215, 74}, {7, 15}, QRect(0, 0, 376, 139)},     // 376.25, 138.75
        {{4, 1, 204, 48}, {6, 13}, QRect(6, 2, 306, 78)},      // 6, 1.625, 306, 78
        {{13, 14, 28, 8}, {5, 12}, QRect(16, 21, 35, 12)},     // 16.25, 21, 35, 12
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapDialogRect(c.units, c.base), c.pixels)
            << c.units.x << "," << c.units.y << " " << c.units.cx << "x" << c.units.cy;
    }
}

TEST(SendaroDialogLayout, ControlsSitAtTheTemplateRectanglesInTabOrder) {
    struct Expected {
        int id;
        const char* className;
        const char* text;
        DialogRect rect;
        bool tabStop;
    };
    const Expected expected[] = {
        {IDOK, "QPushButton", "OK", {129, 52, 38, 17}, true},
        {IDCANCEL, "QPushButton", "Close", {169, 52, 38, 17}, true},
        {IDC_STATIC, "QGroupBox", "", {4, 1, 204, 48}, false},
        {IDC_STATIC, "QLabel", "SHP File", {13, 14, 28, 8}, false},
        {IDC_EDIT_SHP, "QLineEdit", "", {43, 12, 144, 13}, true},
        {IDC_BUTTON_SHP, "QPushButton", "...", {188, 10, 14, 16}, true},
        {IDC_STATIC, "QLabel", "KML File", {13, 31, 29, 8}, false},
        {IDC_EDIT_KML, "QLineEdit", "", {43, 29, 144, 13}, true},
        {IDC_BUTTON_KML, "QPushButton", "...", {188, 27, 14, 16}, true},
        {IDC_STATIC, "QLabel", nullptr, {7, 57, 87, 9}, false},
    };
    CSendaroDlg dialog;
    dialog.Create();
    const DialogBaseUnits units = dialog.BaseUnits();
    EXPECT_EQ(dialog.size(), MapDialogRect({0, 0, 215, 74}, units).size());

    const QList<QWidget*> controls = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(controls.size(), std::size(expected));
    std::vector<QWidget*> tabStops;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Expected& want = expected[i];
        QWidget* control = controls[static_cast<qsizetype>(i)];
        SCOPED_TRACE(testing::Message() << "control " << i);
        EXPECT_STREQ(control->metaObject()->className(), want.className);
        EXPECT_EQ(control->geometry(), MapDialogRect(want.rect, units));
        if (want.id != IDC_STATIC) {
            EXPECT_EQ(dialog.GetDlgItem(want.id), control);
        }
        if (want.text != nullptr) {
            QString text;
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                text = button->text();
            if (auto* label = qobject_cast<QLabel*>(control))
                text = label->text();
            if (auto* edit = qobject_cast<QLineEdit*>(control))
                text = edit->text();
            if (auto* box = qobject_cast<QGroupBox*>(control))
                text = box->title();
            EXPECT_EQ(text, QString::fromUtf8(want.text));
        }
        EXPECT_EQ(control->focusPolicy() != Qt::NoFocus, want.tabStop);
        if (want.tabStop) {
            tabStops.push_back(control);
        }
    }
    EXPECT_TRUE(qobject_cast<QLabel*>(controls.back())->text().startsWith("https://"));
    for (std::size_t i = 0; i + 1 < tabStops.size(); ++i) {
        QWidget* next = tabStops[i]->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        EXPECT_EQ(next, tabStops[i + 1]) << "after tab stop " << i;
    }
    // Enter is the dialog's to route: no button may take it as the default button.
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->text().toStdString();
    }
}

TEST(SendaroDialogLayout, FrameFontAndIconAndScreenshot) {
    CSendaroDlg dialog;
    dialog.Create();
    EXPECT_EQ(dialog.windowTitle(), "Sendaro");
    EXPECT_EQ(dialog.windowType(), Qt::Window);  // a window of its own on the taskbar
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    for (const Qt::WindowType absent : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                        Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint}) {
        EXPECT_FALSE(flags.testFlag(absent)) << absent;
    }
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());

    const QFontInfo font(dialog.font());
    EXPECT_EQ(dialog.font().pointSize(), 9);
    EXPECT_EQ(dialog.font().families().value(0), QString::fromUtf8("굴림"));
    EXPECT_TRUE(QFontDatabase::writingSystems(font.family()).contains(QFontDatabase::Korean))
        << font.family().toStdString();

    const QList<QSize> sizes = dialog.windowIcon().availableSizes();
    for (const int size : {16, 24, 32, 48, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    }
    EXPECT_FALSE(dialog.QueryDragIcon().isNull());

    testsupport::Edit(dialog, IDC_EDIT_SHP).setText("/home/user/data/roads.shp");
    testsupport::Edit(dialog, IDC_EDIT_KML).setText("/home/user/data/roads.kml");
    const QString screenshot = QDir(SENDARO_ARTIFACT_DIR).filePath("sendaro-dialog.png");
    const QPixmap picture = dialog.grab();
    EXPECT_EQ(picture.size(), dialog.size());
    EXPECT_TRUE(picture.save(screenshot, "PNG")) << screenshot.toStdString();
}

}  // namespace
