#pragma once
// Drags from outside the program onto a window the way the window system delivers a drag
// from a file manager: enter, move, then the drop if the window took the drag, else leave.

#include <QList>
#include <QPoint>
#include <QUrl>
#include <Qt>
#include <memory>

class QMimeData;
class QWidget;

namespace testsupport {

inline constexpr Qt::DropActions kFileManagerActions =
    Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// Drags data onto target (a control of window, or window itself) at its centre. The action
// the drop was taken with, or Qt::IgnoreAction when the window refused the drag.
Qt::DropAction DragOnto(QWidget& window, QWidget& target, const QMimeData& data,
                        Qt::DropActions offered = kFileManagerActions);

// What a file manager drags: the URLs, and their text for targets that only take text.
std::unique_ptr<QMimeData> UrlDrag(const QList<QUrl>& urls);

}  // namespace testsupport
