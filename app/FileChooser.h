#pragma once
// The open and save choosers behind the dialog's browse buttons.

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <optional>

struct FileChooserOptions {
    QFileDialog::AcceptMode mode;
    QStringList filters;    // the first one is selected
    QString defaultSuffix;  // without the leading full stop; empty for none
};

// Shows a modal chooser owned by owner. The full path of the confirmed file, or nothing
// when the user cancelled.
std::optional<QString> ChooseFile(QWidget* owner, const FileChooserOptions& options);
