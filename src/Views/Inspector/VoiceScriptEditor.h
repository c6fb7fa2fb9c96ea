#pragma once

// The script of a new voice as a scrolling list of lines: when each starts in the recording, what
// the narrator said, and the text that will be spoken, which the user may change or remove (the
// line then stays silent). The list belongs to someone else: the editor reads it through `get` at
// every action and writes every change back whole through `set`. Rows are built as they scroll
// into view, so a long script never builds all of them at once. Main thread.

#include "Project/VoiceOver.h"

#include <QScrollArea>

#include <functional>
#include <map>
#include <vector>

class QVBoxLayout;

namespace vorlane {

class VoiceScriptEditor : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kMinimumHeight = 220;
    static constexpr int kMaximumHeight = 340;

    struct Binding {
        std::function<std::vector<VoiceLine>()> get;
        std::function<void(std::vector<VoiceLine>)> set;
    };

    explicit VoiceScriptEditor(Binding lines, QWidget* parent = nullptr);

    // Seconds as minutes and seconds, "m:ss"; whole seconds toward zero, minutes not folded into
    // hours (3600 s reads 60:00).
    static QString time(double seconds);

    // Follows the list after a change made elsewhere: rows of lines that are gone go, new ones are
    // built when they scroll into view, and fields not being edited show the text as it is now.
    void refresh();
    // Rows built so far.
    int builtRows() const { return static_cast<int>(m_rows.size()); }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Row;
    void buildVisibleRows();
    QWidget* makeRow(const VoiceLine& line);
    void writeText(const Uuid& id, const QString& text);
    void removeLine(const Uuid& id);

    Binding m_lines;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_stack = nullptr;
    std::map<Uuid, QWidget*> m_rows;   // built rows by line id, in list order in the layout
    std::vector<Uuid> m_order;         // ids of the built rows, in list order
};

}  // namespace vorlane
