#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace vorlane {

// A small translucent capsule over the preview while automatic zoom is being made: a busy spinner
// and "Making automatic zoom… N%". Nothing while no generation runs. It keeps no state of its own
// beyond the progress it was last given. Main thread.
class AutoZoomProgressBadge : public QWidget {
    Q_OBJECT

public:
    explicit AutoZoomProgressBadge(QWidget* parent = nullptr);

    // The fraction done (0…1), or none while no generation runs (the badge hides).
    void setProgress(std::optional<double> progress);
    QString text() const;

    static constexpr int kTopMargin = 12;   // px below the top of what it is laid over

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
};

}  // namespace vorlane
