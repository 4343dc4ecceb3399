#pragma once
// Typed access to the main dialog's controls, and the shapefile the dialog tests convert.

#include <shapefil.h>

#include <QLineEdit>
#include <QPushButton>
#include <ostream>
#include <string>

#include "app/Resource.h"
#include "app/SendaroDlg.h"
#include "tests/support/ShapeFixtures.h"

// Lets failing expectations print QString values (and lists of them) as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace testsupport {

inline QLineEdit& Edit(const CSendaroDlg& dialog, int id) {
    return *qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
}

inline QPushButton& Button(const CSendaroDlg& dialog, int id) {
    return *qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
}

// A two-record line shapefile with fractional coordinates at path (".shp" included).
inline void WriteRoads(const std::string& path) {
    WriteShapefile(path, SHPT_ARC,
                   {{{{1.5, 2.25}, {-3.125, 40.0625}}}, {{{126.978, 37.5665}, {129.075, 35.18}}}});
}

}  // namespace testsupport
