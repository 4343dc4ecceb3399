#include "app/FileDropFilter.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace {

bool IsDragEvent(const QEvent& event) {
    return event.type() == QEvent::DragEnter || event.type() == QEvent::DragMove ||
           event.type() == QEvent::Drop;
}

// Only the path is taken: a move would let the source delete the file after the drop.
bool AcceptWithoutMove(QDropEvent& event) {
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event.possibleActions() & action) {
            event.setDropAction(action);
            event.accept();
            return true;
        }
    }
    return false;
}

}  // namespace

CFileDropFilter::CFileDropFilter(QWidget* window, DropHandler onDrop)
    : QObject(window), m_onDrop(std::move(onDrop)) {
    Watch(window);
}

void CFileDropFilter::Watch(QWidget* control) {
    control->setAcceptDrops(true);
    control->installEventFilter(this);
}

bool CFileDropFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!IsDragEvent(*event)) {
        return QObject::eventFilter(watched, event);
    }
    auto& drag = static_cast<QDropEvent&>(*event);
    if (drag.mimeData() == nullptr || !drag.mimeData()->hasUrls()) {
        return false;
    }
    TakeFileDrag(drag);
    return true;
}

void CFileDropFilter::TakeFileDrag(QDropEvent& event) {
    const DroppedFiles files = PickDroppedFiles(*event.mimeData());
    if (files.IsEmpty() || !AcceptWithoutMove(event)) {
        event.ignore();
        return;
    }
    if (event.type() == QEvent::Drop) {
        m_onDrop(files);
    }
}
