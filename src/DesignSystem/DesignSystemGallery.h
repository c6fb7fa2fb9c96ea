#pragma once

#include <QWidget>

namespace vorlane {

// Every control of the design system in every state, one page at a time, on the panel colour.
// Controls carry object names ("studio.prominent.pressed", …) so that tests and a reviewer can
// find them. Shows whatever appearance the program has now.
class DesignSystemGallery : public QWidget {
    Q_OBJECT

public:
    enum class Page { colors, buttons, labels, sliders, settings };
    static constexpr Page kAllPages[] = {Page::colors, Page::buttons, Page::labels, Page::sliders, Page::settings};
    static const char* pageName(Page page);

    explicit DesignSystemGallery(Page page, QWidget* parent = nullptr);

    Page page() const { return m_page; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildColors();
    void buildButtons();
    void buildLabels();
    void buildSliders();
    void buildSettings();

    Page m_page;
};

}  // namespace vorlane
