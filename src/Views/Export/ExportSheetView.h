#pragma once

// The export sheet: a window-modal dialog 440 px wide over the editor, as tall as its content.
// Header (the title follows the format; a close button), the settings form or, during a run, the
// progress, and a footer with Cancel and Export (Done once the file is finished). Export asks for
// the destination in a save dialog with the format's one filter and starts the run; a failed run
// brings the form back with the "Export Error" alert. While a run goes on, neither Escape, nor the
// close button, nor the window's close ends the sheet. Main thread.

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QMessageBox;
class QStackedWidget;

namespace vorlane {

class ExportProgressView;
class ExportSettingsForm;
class ExportSheetViewModel;
class PresetManager;

class ExportSheetView : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 440;   // px

    // Asks where to write: the proposed file name, the one filter ("MPEG-4 movie (*.mp4)") and the
    // default suffix; none when the user cancelled.
    using DestinationChooser = std::function<std::optional<std::filesystem::path>(
        const QString& proposedName, const QString& filter, const QString& suffix)>;

    // The sheet owns `model`; `presets` none leaves out the Preset section.
    ExportSheetView(std::unique_ptr<ExportSheetViewModel> model, PresetManager* presets, QWidget* parent = nullptr);
    ~ExportSheetView() override;

    ExportSheetViewModel& model() const { return *m_model; }
    // Replaces the save dialog (tests).
    void setDestinationChooser(DestinationChooser chooser) { m_chooser = std::move(chooser); }

    QLabel* titleLabel() const { return m_title; }
    QAbstractButton* closeButton() const { return m_close; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QAbstractButton* exportButton() const { return m_export; }
    QAbstractButton* doneButton() const { return m_done; }
    ExportSettingsForm* form() const { return m_form; }
    ExportProgressView* progressView() const { return m_progress; }
    // The open "Export Error" alert, if any.
    QMessageBox* errorAlert() const;

    // Escape and the dialog's reject: refused while a run goes on.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showSavePanel();
    void refreshState();
    void fitHeight();
    std::optional<std::filesystem::path> askForDestination(const QString& proposedName, const QString& filter,
                                                           const QString& suffix);

    std::unique_ptr<ExportSheetViewModel> m_model;
    DestinationChooser m_chooser;
    QLabel* m_title;
    QAbstractButton* m_close;
    QStackedWidget* m_middle;
    ExportSettingsForm* m_form;
    ExportProgressView* m_progress;
    QAbstractButton* m_cancel;
    QAbstractButton* m_export;
    QAbstractButton* m_done;
    QMessageBox* m_alert = nullptr;
};

}  // namespace vorlane
