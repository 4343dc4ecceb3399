#pragma once
// Takes the file drags of a window: every drag that carries URLs, over the window or over
// a control it watches, ends in one handler with the files picked from it. Other drags
// (text onto an edit field) stay the control's own.

#include <QObject>
#include <functional>

#include "app/DroppedFiles.h"

class QDropEvent;
class QWidget;

class CFileDropFilter : public QObject {
public:
    using DropHandler = std::function<void(const DroppedFiles& files)>;

    // Watches window itself, which it belongs to.
    CFileDropFilter(QWidget* window, DropHandler onDrop);

    // Also takes the file drags over control, which would otherwise treat them as text.
    void Watch(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeFileDrag(QDropEvent& event);

    DropHandler m_onDrop;
};
