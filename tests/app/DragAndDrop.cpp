#include "tests/app/DragAndDrop.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QWidget>
#include <QWindow>

namespace testsupport {

Qt::DropAction DragOnto(QWidget& window, QWidget& target, const QMimeData& data,
                        Qt::DropActions offered) {
    QWindow* handle = window.windowHandle();
    if (handle == nullptr) {
        return Qt::IgnoreAction;
    }
    // The window's own widget routing picks the control under the point.
    const QPointF at = target.mapTo(&window, target.rect().center());
    QDragEnterEvent enter(at.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    bool taken = enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction;
    if (!taken) {
        QDragMoveEvent move(at.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);
        taken = move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
    }
    if (!taken) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(handle, &leave);
        return Qt::IgnoreAction;
    }
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

std::unique_ptr<QMimeData> UrlDrag(const QList<QUrl>& urls) {
    QStringList lines;
    for (const QUrl& url : urls) {
        lines << url.toString();
    }
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    data->setText(lines.join('\n'));
    return data;
}

}  // namespace testsupport
