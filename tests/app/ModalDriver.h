#pragma once
// Answers the modal windows that a test's clicks and keys open, from inside their modal
// loops: every message box is recorded and accepted, and queued steps act on the other
// modal windows (the main dialog, the file choosers) in turn.

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QFileDialog;

namespace testsupport {

struct ShownMessage {
    QString text;
    QString title;
    QMessageBox::Icon icon;
    QWidget* owner;
    QMessageBox::StandardButtons buttons;
    std::optional<Qt::CursorShape> overrideCursor;  // the program's cursor over the box
};

class ModalDriver : public QObject {
public:
    // A step sees the active modal window and returns false to be offered the next one.
    using Step = std::function<bool(QWidget* modal)>;

    ModalDriver();
    ~ModalDriver() override;

    void Then(Step step);
    // The next file chooser goes to action.
    void OnNextChooser(std::function<void(QFileDialog& chooser)> action);

    const std::vector<ShownMessage>& Messages() const { return m_messages; }
    QStringList MessageTexts() const;
    bool StepsDone() const { return m_steps.empty(); }

private:
    void Poll();
    void Answer(QMessageBox& box);
    void GiveUp(QWidget* modal);

    std::deque<Step> m_steps;
    std::vector<ShownMessage> m_messages;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_bRunning = true;
};

// Puts text into the chooser's file name field and confirms it with Enter.
void EnterFileName(QFileDialog& chooser, const QString& name);

}  // namespace testsupport
