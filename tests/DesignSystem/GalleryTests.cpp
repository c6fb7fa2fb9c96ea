#include "DesignSystem/Components/SectionHeaders.h"
#include "DesignSystem/Components/SettingControls.h"
#include "DesignSystem/Components/SliderWithField.h"
#include "DesignSystem/Components/TokenLabel.h"
#include "DesignSystem/Components/VorlaneButtonStyles.h"
#include "DesignSystem/DesignColors.h"
#include "DesignSystem/DesignSystemGallery.h"
#include "DesignSystem/Typography.h"
#include "DesignSystemTestApp.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorlane;

namespace {

// The gallery page laid out and grabbed at device-pixel ratio 1.
struct Grab {
    std::unique_ptr<DesignSystemGallery> gallery;
    QImage image;

    QRgb at(const QWidget* widget, QPoint local) const {
        return image.pixel(widget->mapTo(gallery.get(), local));
    }
    template <class W> W* find(const char* name) const {
        W* widget = gallery->findChild<W*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
};

Grab grab(DesignSystemGallery::Page page) {
    Grab result;
    result.gallery = std::make_unique<DesignSystemGallery>(page);
    result.gallery->adjustSize();
    result.gallery->show();
    result.image = result.gallery->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(result.image.devicePixelRatio(), 1.0);
    return result;
}

QColor mix(const QColor& top, double opacity, const QColor& under) {
    return QColor::fromRgbF(static_cast<float>(top.redF() * opacity + under.redF() * (1 - opacity)),
                            static_cast<float>(top.greenF() * opacity + under.greenF() * (1 - opacity)),
                            static_cast<float>(top.blueF() * opacity + under.blueF() * (1 - opacity)));
}

::testing::AssertionResult near(QRgb actual, const QColor& expected, int tolerance = 2) {
    const QColor a(actual);
    if (std::abs(a.red() - expected.red()) <= tolerance && std::abs(a.green() - expected.green()) <= tolerance &&
        std::abs(a.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << a.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

// A pixel of the plate away from the label and the corners.
QPoint plateProbe(const QWidget* button) { return {3, button->height() / 2}; }

}  // namespace

class GalleryAppearance : public ::testing::TestWithParam<Appearance> {};

TEST_P(GalleryAppearance, ButtonPlatesAreTheTokensComposedPerState) {
    AppearanceScope scope(GetParam());
    const Grab page = grab(DesignSystemGallery::Page::buttons);
    const Appearance a = GetParam();
    const QColor panel = DesignColors::studioPanel().resolved(a);
    const QColor raised = DesignColors::studioRaised().resolved(a);
    const QColor stroke = DesignColors::studioStroke().resolved(a);
    const QColor action = DesignColors::studioAction().resolved(a);
    const struct {
        const char* name;
        QColor expected;
    } probes[] = {
        {"studio.regular.idle", raised},
        {"studio.regular.hovered", stroke},
        {"studio.regular.pressed", mix(stroke, 0.8, panel)},
        {"studio.regular.disabled", mix(raised, 0.4, panel)},
        {"studio.prominent.idle", action},
        {"studio.prominent.hovered", action},
        {"studio.prominent.pressed", mix(action, 0.8, panel)},
        {"studio.prominent.disabled", mix(action, 0.4, panel)},
        {"studio.compact.idle", raised},
    };
    for (const auto& probe : probes) {
        const auto* button = page.find<StudioButton>(probe.name);
        if (button) {
            EXPECT_TRUE(near(page.at(button, plateProbe(button)), probe.expected)) << probe.name;
        }
    }
    // The corner is cut round: its outermost pixel shows the panel.
    const auto* idle = page.find<StudioButton>("studio.regular.idle");
    EXPECT_TRUE(near(page.at(idle, {0, 0}), panel, 8));
    EXPECT_TRUE(near(page.at(idle, {idle->width() - 1, idle->height() - 1}), panel, 8));

    // Toolbar icon buttons: no plate when idle, the primary colour at 0.1 under the pointer.
    const QColor text = DesignColors::studioText().resolved(a);
    EXPECT_TRUE(near(page.at(page.find<ToolbarIconButton>("toolbar.idle"), {2, 12}), panel));
    EXPECT_TRUE(near(page.at(page.find<ToolbarIconButton>("toolbar.hovered"), {2, 12}), mix(text, 0.1, panel)));
}

TEST_P(GalleryAppearance, ButtonGeometry) {
    AppearanceScope scope(GetParam());
    const Grab page = grab(DesignSystemGallery::Page::buttons);
    const QFontMetrics metrics(Typography::text(12, QFont::Medium));

    const auto* regular = page.find<StudioButton>("studio.regular.idle");
    EXPECT_EQ(regular->height(), StudioButton::kMinimumHeight);
    EXPECT_EQ(regular->width(), metrics.horizontalAdvance(QStringLiteral("Export")) + 2 * StudioButton::kSidePadding);

    const auto* compact = page.find<StudioButton>("studio.compact.idle");
    EXPECT_EQ(compact->size(), QSize(30, 30));

    // A long label widens the button instead of being cut.
    const auto* longButton = page.find<StudioButton>("studio.long");
    EXPECT_EQ(longButton->width(),
              metrics.horizontalAdvance(QStringLiteral("Export the whole project as a video")) + 22);

    // The prominent label is white whatever the state; find its brightest pixel.
    const auto* prominent = page.find<StudioButton>("studio.prominent.idle");
    int brightest = 0;
    for (int x = 0; x < prominent->width(); ++x)
        brightest = std::max(brightest, qGray(page.at(prominent, {x, prominent->height() / 2})));
    EXPECT_GE(brightest, 240);
}

TEST_P(GalleryAppearance, LabelsAndFields) {
    AppearanceScope scope(GetParam());
    const Grab labels = grab(DesignSystemGallery::Page::labels);
    const auto* standard = labels.find<SubSectionLabel>("label.standard");
    EXPECT_EQ(standard->nameLabel()->font().pixelSize(), 11);
    EXPECT_EQ(standard->nameLabel()->font().weight(), QFont::Medium);
    EXPECT_TRUE(standard->valueLabel()->font().fixedPitch());
    // The value sits at the trailing edge, the name at the leading edge.
    EXPECT_EQ(standard->valueLabel()->geometry().right(), standard->width() - 1);
    EXPECT_EQ(standard->nameLabel()->x(), 0);
    const auto* compact = labels.find<SubSectionLabel>("label.compact");
    EXPECT_TRUE(compact->nameLabel()->font().fixedPitch());
    EXPECT_EQ(compact->nameLabel()->font().pixelSize(), 10);
    EXPECT_FALSE(labels.find<SubSectionLabel>("label.standard.novalue")->valueLabel()->isVisible());
    const auto* plainHeader = labels.find<SectionHeader>("header.plain");
    EXPECT_EQ(plainHeader->iconLabel(), nullptr);
    EXPECT_EQ(plainHeader->titleLabel()->x(), 0);

    // The header's symbol is drawn in the accent colour when none is given.
    const auto* iconHeader = labels.find<SectionHeader>("header.icon");
    ASSERT_NE(iconHeader->iconLabel(), nullptr);
    const QImage symbol = iconHeader->iconLabel()->pixmap().toImage();
    const QColor accent = DesignColors::accent().resolved(GetParam());
    bool accentFound = false;
    for (int y = 0; y < symbol.height() && !accentFound; ++y)
        for (int x = 0; x < symbol.width() && !accentFound; ++x)
            accentFound = qAlpha(symbol.pixel(x, y)) == 255 && near(symbol.pixel(x, y) | 0xFF000000, accent, 1);
    EXPECT_TRUE(accentFound);

    const Grab sliders = grab(DesignSystemGallery::Page::sliders);
    EXPECT_EQ(sliders.find<SliderWithField>("slider.percent")->field()->width(), 50);
    EXPECT_EQ(sliders.find<SliderWithField>("slider.presets")->presetButtons().size(), 3u);
}

TEST_P(GalleryAppearance, ResetButtonsShowOnlyWhenHoveredAndChanged) {
    AppearanceScope scope(GetParam());
    const Grab page = grab(DesignSystemGallery::Page::settings);
    const QColor panel = DesignColors::studioPanel().resolved(GetParam());
    auto inked = [&](const SettingRow* row) {
        const ResetButton* reset = row->resetButton();
        int count = 0;
        for (int y = 0; y < reset->height(); ++y)
            for (int x = 0; x < reset->width(); ++x)
                if (!near(page.at(reset, {x, y}), panel, 12)) ++count;
        return count;
    };
    const auto* atDefault = page.find<SettingSlider>("setting.default");
    const auto* changed = page.find<SettingSlider>("setting.changed");
    const auto* away = page.find<SettingSlider>("setting.changed.away");
    EXPECT_FALSE(atDefault->resetButton()->isShown());
    EXPECT_TRUE(changed->resetButton()->isShown());
    EXPECT_FALSE(away->resetButton()->isShown());
    EXPECT_EQ(inked(atDefault), 0);
    EXPECT_GT(inked(changed), 4);
    EXPECT_EQ(inked(away), 0);
    // The hidden button keeps its place: the value columns line up.
    EXPECT_EQ(atDefault->valueLabel()->mapTo(page.gallery.get(), QPoint()).x(),
              changed->valueLabel()->mapTo(page.gallery.get(), QPoint()).x());
    EXPECT_EQ(changed->valueLabel()->text().toStdString(), "0.900");
    EXPECT_EQ(away->valueLabel()->text().toStdString(), "60.00Hz");
}

// Reference pictures of every page, compared so that anti-aliased edges (where the reference itself
// changes sharply) may move a little, but flat areas and shapes may not.
TEST_P(GalleryAppearance, PagesMatchTheirReferencePictures) {
    AppearanceScope scope(GetParam());
    const bool update = std::getenv("VORLANE_UPDATE_GOLDEN") != nullptr;
    const char* appearance = GetParam() == Appearance::dark ? "dark" : "light";
    for (DesignSystemGallery::Page which : DesignSystemGallery::kAllPages) {
        const QString name = QStringLiteral("%1-%2.png").arg(QLatin1String(DesignSystemGallery::pageName(which)),
                                                              QLatin1String(appearance));
        SCOPED_TRACE(name.toStdString());
        const Grab page = grab(which);
        const QString path = QDir(QStringLiteral(VORLANE_GOLDEN_DIR)).filePath(name);
        if (update) {
            ASSERT_TRUE(page.image.save(path));
            continue;
        }
        QImage reference(path);
        ASSERT_FALSE(reference.isNull()) << "missing reference " << path.toStdString();
        reference = reference.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(reference.size(), page.image.size());
        auto differs = [](QRgb a, QRgb b, int limit) {
            return std::abs(qRed(a) - qRed(b)) > limit || std::abs(qGreen(a) - qGreen(b)) > limit ||
                   std::abs(qBlue(a) - qBlue(b)) > limit;
        };
        int hard = 0;
        for (int y = 0; y < reference.height(); ++y) {
            for (int x = 0; x < reference.width(); ++x) {
                const QRgb want = reference.pixel(x, y);
                if (!differs(page.image.pixel(x, y), want, 24)) continue;
                bool edge = false;
                for (int dy = -1; dy <= 1 && !edge; ++dy)
                    for (int dx = -1; dx <= 1 && !edge; ++dx) {
                        const QPoint n(x + dx, y + dy);
                        edge = reference.rect().contains(n) && differs(reference.pixel(n), want, 24);
                    }
                if (!edge) ++hard;
            }
        }
        EXPECT_LE(hard, reference.width() * reference.height() / 1000) << hard << " pixels differ off the edges";
    }
}

INSTANTIATE_TEST_SUITE_P(BothAppearances, GalleryAppearance, ::testing::Values(Appearance::dark, Appearance::light),
                         [](const auto& info) { return info.param == Appearance::dark ? "dark" : "light"; });
