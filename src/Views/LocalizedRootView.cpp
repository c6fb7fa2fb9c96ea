#include "Views/LocalizedRootView.h"

#include "App/State/AppLanguageManager.h"

#include <QVBoxLayout>

namespace vorlane {

LocalizedRootView::LocalizedRootView(AppLanguageManager& languageManager, ContentFactory content, QWidget* parent)
    : QWidget(parent), m_languageManager(&languageManager), m_factory(std::move(content)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&languageManager, &AppLanguageManager::refreshIDChanged, this, &LocalizedRootView::rebuild);
    rebuild();
}

void LocalizedRootView::rebuild() {
    if (m_languageManager) setLocale(m_languageManager->locale());
    QWidget* replaced = m_content;
    m_content = m_factory ? m_factory() : nullptr;
    if (m_content) {
        layout()->addWidget(m_content);
        m_content->show();   // a child added to a shown window would otherwise appear only later
    }
    if (replaced) {
        layout()->removeWidget(replaced);
        replaced->hide();
        replaced->deleteLater();
    }
}

}  // namespace vorlane
