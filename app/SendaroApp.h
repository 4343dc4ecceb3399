#pragma once
// The application object: runs the main dialog modally once; when it ends, the program ends.

class QWidget;

class CSendaroApp {
public:
    explicit CSendaroApp(bool smartResourceUpdate = true);
    virtual ~CSendaroApp();
    CSendaroApp(const CSendaroApp&) = delete;
    CSendaroApp& operator=(const CSendaroApp&) = delete;

    // Shows the main dialog until it is closed; false: no message loop follows.
    virtual bool InitInstance();
    // Runs the application command with this id; false when the event table has no entry.
    bool OnCommand(int id);

    // The dialog while it runs, null otherwise.
    QWidget* m_pMainWnd = nullptr;

private:
    struct MessageEntry;
    static const MessageEntry kMessageMap[];

    void InitCommonControls();
    void SetRegistryKey(const char* key);
    void OnHelp();

    bool m_bSmartResourceUpdate;
};
