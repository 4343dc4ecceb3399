#include "tests/app/ModalDriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace testsupport {

namespace {

constexpr int kPollMs = 5;
constexpr auto kPatience = std::chrono::seconds(30);

}  // namespace

ModalDriver::ModalDriver() : m_deadline(std::chrono::steady_clock::now() + kPatience) {
    QTimer::singleShot(kPollMs, this, &ModalDriver::Poll);
}

ModalDriver::~ModalDriver() {
    m_bRunning = false;
}

void ModalDriver::Then(Step step) {
    m_steps.push_back(std::move(step));
}

void ModalDriver::OnNextChooser(std::function<void(QFileDialog& chooser)> action) {
    Then([action = std::move(action)](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        if (chooser == nullptr || !chooser->isVisible()) {
            return false;
        }
        action(*chooser);
        return true;
    });
}

QStringList ModalDriver::MessageTexts() const {
    QStringList texts;
    for (const ShownMessage& message : m_messages) {
        texts << message.text;
    }
    return texts;
}

void ModalDriver::Poll() {
    if (!m_bRunning) {
        return;
    }
    // The next poll is queued first: a step may open a modal loop of its own, and the
    // polls inside that loop answer what it shows.
    QTimer::singleShot(kPollMs, this, &ModalDriver::Poll);
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        return;
    }
    if (std::chrono::steady_clock::now() > m_deadline) {
        GiveUp(modal);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        Answer(*box);
    } else if (!m_steps.empty() && !modal->isActiveWindow()) {
        // As a window manager would, give the focus back once a child window has closed.
        modal->activateWindow();
    } else if (!m_steps.empty()) {
        Step step = m_steps.front();
        if (step(modal)) {
            m_steps.pop_front();
        }
    }
}

void ModalDriver::Answer(QMessageBox& box) {
    if (!box.isVisible()) {
        return;
    }
    std::optional<Qt::CursorShape> cursor;
    if (const QCursor* overrideCursor = QGuiApplication::overrideCursor()) {
        cursor = overrideCursor->shape();
    }
    m_messages.push_back({box.text(), box.windowTitle(), box.icon(), box.parentWidget(),
                          box.standardButtons(), cursor});
    // A question (such as "replace the file?") is answered yes, a notice acknowledged.
    QAbstractButton* answer = box.button(QMessageBox::Yes);
    if (answer == nullptr) {
        answer = box.button(QMessageBox::Ok);
    }
    if (answer != nullptr) {
        answer->click();
    } else {
        box.reject();
    }
}

void ModalDriver::GiveUp(QWidget* modal) {
    ADD_FAILURE() << "a modal window stayed open: " << modal->metaObject()->className();
    m_steps.clear();
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

void EnterFileName(QFileDialog& chooser, const QString& name) {
    auto* field = chooser.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(field, nullptr);
    field->setText(name);
    QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace testsupport
