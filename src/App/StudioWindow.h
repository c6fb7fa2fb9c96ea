#pragma once

#include <QObject>
#include <QWidgetList>

class QWidget;

namespace vorlane {

// The studio (main) window as the rest of the application reaches it: found among the application's
// top-level windows by its object name "studio", and the flag that says it is only hidden for a
// capture (closing the last visible window then does not quit). Main thread.
class StudioWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isHiddenForCapture READ isHiddenForCapture WRITE setHiddenForCapture NOTIFY isHiddenForCaptureChanged)

public:
    static constexpr const char* kIdentifier = "studio";

    explicit StudioWindow(QObject* parent = nullptr) : QObject(parent) {}

    // The first window of the list whose object name is "studio"; none for an empty list or no match.
    static QWidget* studio(const QWidgetList& windows);

    bool isHiddenForCapture() const { return m_isHiddenForCapture; }
    void setHiddenForCapture(bool hidden);

    // Clears isHiddenForCapture, then shows the studio window (if the application has one) and
    // makes it the active window in front of every other application's.
    void bringToFront();

signals:
    void isHiddenForCaptureChanged(bool hidden);
    // After every bringToFront(), whether or not a studio window exists.
    void broughtToFront();

private:
    bool m_isHiddenForCapture = false;
};

}  // namespace vorlane
