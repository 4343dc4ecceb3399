#pragma once
// A child process for the locale test: a fresh QApplication takes the process locale from
// the environment before the dialog converts.

inline constexpr char kConvertInDialogFlag[] = "--convert-in-dialog";

// Types both paths into a new main dialog and presses Enter. Prints each message shown,
// one a line. Exit code 0, or 3 when the environment's locale does not use a decimal comma.
int ConvertInDialog(const char* shpPath, const char* kmlPath);
