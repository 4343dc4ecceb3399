#include "app/TemplateDialog.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/Resource.h"

namespace {

Qt::WindowFlags FrameFlags(const DialogTemplate& dialogTemplate) {
    Qt::WindowFlags flags = dialogTemplate.appWindow ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (dialogTemplate.systemMenu) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if (dialogTemplate.minimizeBox) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if (dialogTemplate.maximizeBox) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    return flags;
}

bool IsEnterKey(const QKeyEvent& event) {
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    return enter && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

CTemplateDialog::CTemplateDialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent, FrameFlags(dialogTemplate)), m_template(dialogTemplate) {
    setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    setFont(MakeDialogFont(dialogTemplate.font));
    setFixedSize(MapDialogRect(dialogTemplate.rect, BaseUnits()).size());
}

int CTemplateDialog::DoModal() {
    Initialize();
    return exec();  // shows the dialog itself: a window shown before would not be modal
}

void CTemplateDialog::Create() {
    Initialize();
    show();
}

void CTemplateDialog::Initialize() {
    if (!m_bBuilt) {
        m_bBuilt = true;
        BuildControls();
        m_bFocusFirstTabStop = OnInitDialog();
    }
}

QWidget* CTemplateDialog::GetDlgItem(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

DialogBaseUnits CTemplateDialog::BaseUnits() const {
    return BaseUnitsOf(QFontMetrics(font()));
}

bool CTemplateDialog::OnInitDialog() {
    DoDataExchange();
    return true;
}

void CTemplateDialog::OnCommand(int id) {
    if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    }
}

void CTemplateDialog::OnOK() {
    done(IDOK);
}

void CTemplateDialog::OnCancel() {
    done(IDCANCEL);
}

void CTemplateDialog::keyPressEvent(QKeyEvent* event) {
    // Buttons leave Enter to the dialog (none is a default button), so it arrives here
    // from buttons and edit fields alike.
    if (IsEnterKey(*event)) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
        } else {
            OnCommand(IDOK);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void CTemplateDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_bFocusFirstTabStop) {
        m_bFocusFirstTabStop = false;
        FocusFirstTabStop();
    }
}

void CTemplateDialog::reject() {
    // Escape and closing the window are the Cancel command.
    OnCommand(IDCANCEL);
}

void CTemplateDialog::BuildControls() {
    const DialogBaseUnits units = BaseUnits();
    QWidget* previousTabStop = nullptr;
    for (const DialogItem& item : m_template.items) {
        QWidget* control = BuildControl(item);
        control->setGeometry(MapDialogRect(item.rect, units));
        m_itemWidgets.push_back(control);
        if (item.id != IDC_STATIC) {
            m_controls[item.id] = control;
        }
        if (item.style & kTabStop) {
            control->setFocusPolicy(Qt::StrongFocus);
            if (previousTabStop != nullptr) {
                setTabOrder(previousTabStop, control);
            }
            previousTabStop = control;
        } else {
            control->setFocusPolicy(Qt::NoFocus);
        }
    }
}

QWidget* CTemplateDialog::BuildControl(const DialogItem& item) {
    const QString text = QString::fromUtf8(item.text);
    switch (item.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, this);
            button->setAutoDefault(false);
            const int id = item.id;
            connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
            return button;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(text, this);
        case ControlKind::StaticText: {
            auto* label = new QLabel(text, this);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(text, this);
            edit->setFrame((item.style & kBorder) != 0);
            return edit;
        }
    }
    return new QWidget(this);
}

void CTemplateDialog::FocusFirstTabStop() {
    for (std::size_t index = 0; index < m_itemWidgets.size(); ++index) {
        if (m_template.items[index].style & kTabStop) {
            m_itemWidgets[index]->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
