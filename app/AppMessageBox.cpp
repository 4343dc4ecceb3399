#include "app/AppMessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/CodePage.h"

namespace {

QString FromNarrow(const std::string& text) {
    std::string utf8;
    if (NarrowToUtf8(text, utf8)) {
        return QString::fromStdString(utf8);
    }
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString AppName() {
    // Qt names the application after the file name it was started as.
    return QFileInfo(QCoreApplication::applicationName()).completeBaseName();
}

void AppMessageBox(QWidget* owner, const std::string& text) {
    QMessageBox box(QMessageBox::Warning, AppName(), FromNarrow(text), QMessageBox::Ok, owner);
    box.exec();
}
