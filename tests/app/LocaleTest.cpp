// The process locale that Qt takes from the environment leaves the document's numbers alone.
#include <gtest/gtest.h>

#include <locale.h>
#include <QCoreApplication>
#include <QProcess>
#include <clocale>
#include <filesystem>

#include "tests/app/DialogAccess.h"
#include "tests/app/LocaleChild.h"
#include "tests/support/TempDir.h"

namespace {

constexpr char kCommaLocale[] = "de_DE.UTF-8";

bool LocaleAvailable(const char* name) {
    locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
    if (locale == nullptr) {
        return false;
    }
    freelocale(locale);
    return true;
}

// Compiles the locale into folder when the system lacks it; the folder then goes in LOCPATH.
bool CompileLocale(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    QProcess localedef;
    localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8",
                                  QString::fromStdString((folder / kCommaLocale).string())});
    localedef.waitForFinished(120000);
    return std::filesystem::exists(folder / kCommaLocale / "LC_NUMERIC");
}

TEST(SendaroDialogLocale, DecimalCommaLocaleKeepsFullStopsInTheDocument) {
    testsupport::TempDir dir;
    const std::string shpPath = dir.File("roads.shp");
    const std::string kmlPath = dir.File("roads.kml");
    testsupport::WriteRoads(shpPath);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", kCommaLocale);
    environment.insert("LC_NUMERIC", kCommaLocale);
    if (!LocaleAvailable(kCommaLocale)) {
        const std::filesystem::path folder = dir.Path() / "locales";
        ASSERT_TRUE(CompileLocale(folder)) << "localedef could not build " << kCommaLocale;
        environment.insert("LOCPATH", QString::fromStdString(folder.string()));
        environment.insert("LSAN_OPTIONS", "suppressions=" SENDARO_LSAN_SUPPRESSIONS);
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(
        QCoreApplication::applicationFilePath(),
        {kConvertInDialogFlag, QString::fromStdString(shpPath), QString::fromStdString(kmlPath)});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_NE(child.exitCode(), 3) << "the child's locale has no decimal comma";
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_EQ(child.readAllStandardOutput().toStdString(), "Completed\n");

    const std::string kml = testsupport::ReadFileBytes(kmlPath);
    EXPECT_NE(kml.find("1.500000,2.250000"), std::string::npos) << kml;
    EXPECT_NE(kml.find("-3.125000,40.062500"), std::string::npos) << kml;
    EXPECT_EQ(kml.find("1,500000"), std::string::npos) << kml;
}

}  // namespace
