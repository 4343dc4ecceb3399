#include "app/FileChooser.h"

std::optional<QString> ChooseFile(QWidget* owner, const FileChooserOptions& options) {
    QFileDialog chooser(owner);
    chooser.setAcceptMode(options.mode);
    chooser.setFileMode(options.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                                : QFileDialog::AnyFile);
    chooser.setNameFilters(options.filters);
    if (!options.filters.isEmpty()) {
        chooser.selectNameFilter(options.filters.first());
    }
    chooser.setDefaultSuffix(options.defaultSuffix);
    // Saving over an existing file asks first; that is the chooser's default.
    chooser.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return chooser.selectedFiles().first();
}
