#pragma once
// The main dialog: two path fields with their browse buttons, OK to convert, Close to end.

#include <QIcon>

#include "app/TemplateDialog.h"

class QLineEdit;

class CSendaroDlg : public CTemplateDialog {
public:
    explicit CSendaroDlg(QWidget* parent = nullptr);
    ~CSendaroDlg() override;

    // What the window shows while it is dragged minimised.
    QIcon QueryDragIcon() const;

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnCommand(int id) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum class DialogEvent { Paint, QueryDragIcon, ButtonClicked };
    struct MessageEntry;
    static const MessageEntry kMessageMap[];
    static const MessageEntry* FindEntry(DialogEvent event, int controlId);

    void OnPaint();
    QIcon OnQueryDragIcon() const;
    void OnBrowseShp();
    void OnBrowseKml();
    void OnConvert();

    QIcon m_hIcon;
    QLineEdit* m_editShp = nullptr;
    QLineEdit* m_editKml = nullptr;
};
