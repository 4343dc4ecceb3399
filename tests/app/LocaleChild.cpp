#include "tests/app/LocaleChild.h"

#include <QApplication>
#include <QTest>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "tests/app/DialogAccess.h"
#include "tests/app/ModalDriver.h"

int ConvertInDialog(const char* shpPath, const char* kmlPath) {
    char programName[] = "Sendaro";
    char* qtArgv[] = {programName, nullptr};
    int qtArgc = 1;
    QApplication application(qtArgc, qtArgv);
    if (std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
        return 3;
    }
    CSendaroDlg dialog;
    dialog.Create();
    testsupport::Edit(dialog, IDC_EDIT_SHP).setText(QString::fromLocal8Bit(shpPath));
    testsupport::Edit(dialog, IDC_EDIT_KML).setText(QString::fromLocal8Bit(kmlPath));
    testsupport::ModalDriver driver;
    QTest::keyClick(&testsupport::Edit(dialog, IDC_EDIT_KML), Qt::Key_Return);
    for (const QString& text : driver.MessageTexts()) {
        std::printf("%s\n", text.toLocal8Bit().constData());
    }
    return 0;
}
