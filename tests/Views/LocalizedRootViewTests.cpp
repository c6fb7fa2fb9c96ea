#include "App/State/AppLanguageManager.h"
#include "Core/L10n.h"
#include "Platform/AtomicFile.h"
#include "Platform/UserDefaults.h"
#include "Views/LocalizedRootView.h"
#include "support/TemporaryFolder.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vorlane;

namespace {

QApplication& application() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "views_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

}  // namespace

TEST(LocalizedRootView, RebuildsItsContentInTheNewLanguage) {
    application();
    TemporaryFolder folder;
    writeFileAtomically(folder.path() / "en.json", R"({"track.name.cursor": "Cursor"})");
    writeFileAtomically(folder.path() / "de.json", R"({"track.name.cursor": "Zeiger"})");
    UserDefaults defaults(folder.path() / "defaults.conf");
    AppLanguageManager languages(defaults, LocalizationBundle(folder.path()), [] { return std::vector<std::string>{"en"}; });

    int builds = 0;
    QPushButton* picker = nullptr;
    LocalizedRootView root(languages, [&] {
        ++builds;
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->addWidget(new QLabel(QString::fromStdString(L10n::string("track.name.cursor", "Cursor"))));
        // The language picker lives inside the content it causes to be replaced.
        picker = new QPushButton(QStringLiteral("Deutsch"));
        QObject::connect(picker, &QPushButton::clicked, [&languages] { languages.selectLanguage(AppLanguage::german); });
        layout->addWidget(picker);
        return content;
    });
    root.resize(320, 200);
    root.show();
    ASSERT_EQ(builds, 1);
    const QPointer<QWidget> first = root.content();
    EXPECT_EQ(first->findChild<QLabel*>()->text(), QStringLiteral("Cursor"));

    QTest::mouseClick(picker, Qt::LeftButton);
    EXPECT_EQ(builds, 2);
    ASSERT_NE(root.content(), first.data());
    EXPECT_EQ(root.content()->findChild<QLabel*>()->text(), QStringLiteral("Zeiger"));
    EXPECT_EQ(root.content()->locale().language(), QLocale::German);
    EXPECT_TRUE(root.content()->isVisible());
    EXPECT_FALSE(first->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(root.findChildren<QLabel*>().size(), 1);

    // The same language again changes nothing.
    QTest::mouseClick(picker, Qt::LeftButton);
    EXPECT_EQ(builds, 2);
    L10n::install(nullptr);
}
