#include "App/CaptureFlow/CaptureFlowPanels.h"
#include "Views/Recording/CaptureFlowViews.h"
#include "support/ScriptedDesktop.h"
#include "support/WidgetApplication.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vorlane;

// The question before a take is thrown away carries its own title (a window manager shows it in
// the title bar, where the program's name would say nothing), and Escape keeps the take.
TEST(DiscardQuestion, TitledWithTheQuestionAndEscapeKeepsTheTake) {
    testsupport::widgetApplication();
    const CaptureFlowPanels panels = captureFlowViews(std::make_shared<testsupport::ScriptedDesktop>());
    QString title, text;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<QMessageBox*>(widget); candidate && candidate->isVisible()) box = candidate;
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(panels.confirmDiscard());
    EXPECT_EQ(text, "Discard this recording?");
    EXPECT_EQ(title, "Discard this recording?");
}
