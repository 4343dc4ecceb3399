#include "app/SendaroApp.h"

#include <QCoreApplication>
#include <QString>

#include "app/Resource.h"
#include "app/SendaroDlg.h"

struct CSendaroApp::MessageEntry {
    int commandId;
    void (CSendaroApp::*handler)();
};

// Kept for the help command although nothing in the program raises it.
const CSendaroApp::MessageEntry CSendaroApp::kMessageMap[] = {
    {ID_HELP, &CSendaroApp::OnHelp},
};

CSendaroApp::CSendaroApp(bool smartResourceUpdate) : m_bSmartResourceUpdate(smartResourceUpdate) {}

CSendaroApp::~CSendaroApp() = default;

bool CSendaroApp::InitInstance() {
    InitCommonControls();
    SetRegistryKey("로컬 응용 프로그램 마법사에서 생성된 응용 프로그램");

    CSendaroDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return false;
}

bool CSendaroApp::OnCommand(int id) {
    for (const MessageEntry& entry : kMessageMap) {
        if (entry.commandId == id) {
            (this->*entry.handler)();
            return true;
        }
    }
    return false;
}

void CSendaroApp::InitCommonControls() {
    // Qt's widgets need no registration of control classes.
}

void CSendaroApp::SetRegistryKey(const char* key) {
    // Settings would be filed under this organisation; the program stores none.
    QCoreApplication::setOrganizationName(QString::fromUtf8(key));
}

void CSendaroApp::OnHelp() {
    // The program has no help file: the default help has nothing to show.
}
