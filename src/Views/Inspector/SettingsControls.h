#pragma once

// The small controls the project settings of the inspector are drawn with: section titles, the
// note of a category with nothing to edit, segmented choices, collapsed disclosure groups and
// sliders whose every value is clamped to the slider's range before it is stored.
//
// Main thread.

#include "DesignSystem/Components/SliderWithField.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;

namespace vorlane {

class SettingsSection;
class TokenLabel;

// The title of a block: shown as written, 12 px semibold.
TokenLabel* sectionTitle(const QString& title, QWidget* parent = nullptr);
// "No camera recording" and the like: the title beside a symbol, the detail wrapped under it.
QWidget* availabilityNote(const QString& title, const QString& detail, const QString& icon, QWidget* parent = nullptr);
// 11 px secondary text, wrapping.
TokenLabel* secondaryNote(const QString& text, QWidget* parent = nullptr);
// A disclosure group around `content`, closed when made.
SettingsSection* disclosureGroup(const QString& title, QWidget* content, QWidget* parent = nullptr);
// A switch with a title and, under it, a description in the secondary colour.
QCheckBox* describedToggle(const QString& title, const QString& description, QWidget* parent = nullptr);

// A row of exclusive segments; none may be selected.
class SegmentedChoice : public QWidget {
    Q_OBJECT

public:
    // `title` is the accessible name (the picker's hidden label).
    explicit SegmentedChoice(const QString& title, QWidget* parent = nullptr);

    QAbstractButton* addSegment(const QString& label, int id, const QString& icon = {});
    // Selects the segment `id`, or none; emits nothing.
    void setCurrent(std::optional<int> id);
    std::optional<int> current() const;
    QAbstractButton* segment(int id) const;

signals:
    // The user chose a segment (also the one already selected).
    void chosen(int id);

private:
    QButtonGroup* m_group;
};

// A SliderWithField over a stored number. Every value it reports (the slider, a preset or a typed
// number) is clamped to the range and written through `write`; `onChange` follows a write that
// changed what `read` gives. refresh() shows the stored value without reporting anything.
class BoundSlider : public QObject {
    Q_OBJECT

public:
    struct Spec {
        QString label;
        double lower = 0;
        double upper = 1;
        double step = 1;
        QString unit;
        int fractionDigits = 0;
        std::vector<SliderPreset> presets;
        std::optional<QString> description;
    };
    BoundSlider(Spec spec, std::function<double()> read, std::function<void(double)> write,
                std::function<void()> onChange, QWidget* parent);

    SliderWithField* control() const { return m_control; }
    void refresh();

private:
    void report(double value);

    double m_lower;
    double m_upper;
    std::function<double()> m_read;
    std::function<void(double)> m_write;
    std::function<void()> m_onChange;
    SliderWithField* m_control;
};

}  // namespace vorlane
