// Runs the dialog tests inside one QApplication, started under the program's own name so
// that the application name the dialog shows is the one the program has.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

#include "tests/app/LocaleChild.h"

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], kConvertInDialogFlag) == 0) {
        return ConvertInDialog(argv[2], argv[3]);
    }
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();  // listing needs no display
    }
    // The tests drive Qt's own choosers, which a desktop could replace by native ones.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    char programName[] = "Sendaro";
    char* qtArgv[] = {programName, nullptr};
    int qtArgc = 1;
    QApplication application(qtArgc, qtArgv);
    return RUN_ALL_TESTS();
}
