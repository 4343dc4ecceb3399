#pragma once
// The main dialog: two path fields with their browse buttons, OK to convert, Close to end.
// Files dropped on it fill the fields as if chosen with the browse buttons.

#include <QIcon>
#include <QString>

#include "app/FieldPath.h"
#include "app/TemplateDialog.h"

struct DroppedFiles;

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
    void OnDropFiles(const DroppedFiles& files);

    // A chosen input also fills an output field that is empty or still holds the output
    // offered for the previous input; a chosen output replaces the field.
    void SetShpPath(const QByteArray& path);
    void SetKmlPath(const QByteArray& path);
    // True when the output field holds a path that was typed or chosen, not offered.
    bool HoldsChosenKml() const;

    QIcon m_hIcon;
    QLineEdit* m_editShp = nullptr;
    QLineEdit* m_editKml = nullptr;
    CFieldPath m_shpPath;
    CFieldPath m_kmlPath;
    QString m_strSuggestedKml;  // the output last offered; empty once one was chosen
};
