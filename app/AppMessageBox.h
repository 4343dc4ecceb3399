#pragma once
// The program's message box: how the conversion speaks to the user of the dialog.

#include <QString>
#include <string>

class QWidget;

// The executable's file name without its extension.
QString AppName();

// Shows text modally with one OK button and the warning icon, captioned with AppName() and
// owned by owner; returns once the user has dismissed it. text is in the narrow code page.
void AppMessageBox(QWidget* owner, const std::string& text);
