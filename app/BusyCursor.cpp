#include "app/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

CBusyCursor::CBusyCursor() {
    Set();
}

CBusyCursor::~CBusyCursor() {
    Restore();
}

void CBusyCursor::WithNormalCursor(const std::function<void()>& show) {
    Restore();
    show();
    Set();
}

void CBusyCursor::Set() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_bSet = true;
}

void CBusyCursor::Restore() {
    if (m_bSet) {
        m_bSet = false;
        QGuiApplication::restoreOverrideCursor();
    }
}
