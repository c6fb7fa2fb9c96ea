#pragma once

#include <QLineEdit>

#include <functional>

namespace vorlane {

// The open project's name as borderless text edited in place. It reports every name the user types
// (each edit while it has the focus) and once more when an edit ends (Return or losing the focus);
// the receiver cleans and may ignore them. A blank name at the end of an edit shows the owner's name
// again. While the user is not editing, the field follows the owner's name and shows its start.
// Main thread.
class ProjectTitleField : public QLineEdit {
    Q_OBJECT

public:
    // `selectOnAppear`: take the keyboard focus on the next turn of the event loop after showing.
    ProjectTitleField(const QString& name, bool selectOnAppear, std::function<void(const QString&)> onRename,
                      QWidget* parent = nullptr);

    // The owner's current name (a rename elsewhere shows at once unless the user is editing).
    void setName(const QString& name);
    const QString& name() const { return m_name; }

protected:
    void showEvent(QShowEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void commit();
    void showFromStart(const QString& text);

    QString m_name;
    bool m_selectOnAppear;
    std::function<void(const QString&)> m_onRename;
};

}  // namespace vorlane
