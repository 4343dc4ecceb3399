#include "app/FieldPath.h"

#include <QFile>
#include <QLineEdit>

void CFieldPath::Set(QLineEdit& edit, const QByteArray& path) {
    m_strShown = QFile::decodeName(path);
    m_path = path;
    edit.setText(m_strShown);
}

std::string CFieldPath::Get(const QLineEdit& edit) const {
    const QString text = edit.text();
    if (!m_path.isEmpty() && text == m_strShown) {
        return m_path.toStdString();
    }
    return QFile::encodeName(text).toStdString();
}
