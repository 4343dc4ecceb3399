#pragma once
// The path a path field stands for, as the file system names it. A name that is not valid in
// the locale's encoding (a dropped "bad\xFF.shp") shows with U+FFFD in the field, which would
// name another file; its own bytes are kept for as long as the field shows it unchanged.

#include <QByteArray>
#include <QString>
#include <string>

class QLineEdit;

class CFieldPath {
public:
    // Shows path in edit and keeps its bytes.
    void Set(QLineEdit& edit, const QByteArray& path);
    // The kept bytes while edit shows what Set put there, else the field's text encoded for
    // the file system.
    std::string Get(const QLineEdit& edit) const;

private:
    QString m_strShown;
    QByteArray m_path;
};
