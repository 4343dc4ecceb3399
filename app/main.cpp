// Sendaro: the dialog that converts a shapefile into a KML document.
#include <QApplication>

#include "app/SendaroApp.h"

CSendaroApp theApp;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(SENDARO_VERSION));
    theApp.InitInstance();  // always false: the program ends with the dialog
    return 0;
}
