#pragma once
// A dialog built from a DialogTemplate, with the keyboard and command handling of a classic
// modal dialog: Enter runs the focused button or else OK, Escape cancels, OK and Cancel
// reach OnCommand like every other button.

#include <QDialog>
#include <map>
#include <vector>

#include "app/DialogMetrics.h"
#include "app/DialogTemplate.h"

class QAbstractButton;

class CTemplateDialog : public QDialog {
public:
    explicit CTemplateDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);

    // Builds the controls, initialises the dialog and runs it modally; returns the id of
    // the command that ended it (IDOK or IDCANCEL).
    int DoModal();
    // Builds the controls, initialises the dialog and shows it without a modal loop.
    void Create();

    // The control with this id, or null.
    QWidget* GetDlgItem(int id) const;
    DialogBaseUnits BaseUnits() const;

protected:
    // Binds members to controls; runs once the controls exist.
    virtual void DoDataExchange() {}
    // True gives the focus to the first tab stop.
    virtual bool OnInitDialog();
    // A button was clicked, or Enter/Escape asked for IDOK/IDCANCEL.
    virtual void OnCommand(int id);
    virtual void OnOK();
    virtual void OnCancel();

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void Initialize();
    void BuildControls();
    QWidget* BuildControl(const DialogItem& item);
    void FocusFirstTabStop();

    const DialogTemplate& m_template;
    std::vector<QWidget*> m_itemWidgets;  // in template order
    std::map<int, QWidget*> m_controls;
    bool m_bBuilt = false;
    bool m_bFocusFirstTabStop = false;
};
