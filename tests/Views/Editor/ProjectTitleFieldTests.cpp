#include "Views/ProjectTitleField.h"
#include "support/WidgetApplication.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace vorlane;

// A name longer than the field shows its beginning whenever it is not being edited: on appearing,
// after a rename from elsewhere and after an edit ends.
TEST(ProjectTitleField, ALongNameShowsItsStartWhenNotEdited) {
    testsupport::widgetApplication();
    const QString longName = QStringLiteral("Quarterly onboarding walkthrough for the new billing dashboard, take 3");
    QWidget window;
    ProjectTitleField field(longName, false, [](const QString&) {}, &window);
    QLineEdit other(&window);
    other.move(0, 40);
    field.resize(80, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(field.cursorPosition(), 0) << "shown from its first character";

    field.setName(longName + QStringLiteral(" (edited)"));
    EXPECT_EQ(field.cursorPosition(), 0);

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field.setFocus();
    field.end(false);
    QTest::keyClicks(&field, QStringLiteral("!"));
    other.setFocus();
    EXPECT_FALSE(field.hasFocus());
    EXPECT_TRUE(field.text().endsWith(u'!'));
    EXPECT_EQ(field.cursorPosition(), 0) << "an edit that ends shows the start again";
}
