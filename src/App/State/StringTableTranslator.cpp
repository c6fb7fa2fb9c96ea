#include "App/State/StringTableTranslator.h"

namespace vorlane {

StringTableTranslator::StringTableTranslator(std::string context, StringTable table, QObject* parent)
    : QTranslator(parent), m_context(std::move(context)), m_table(std::move(table)) {}

QString StringTableTranslator::translate(const char* context, const char* sourceText, const char*, int) const {
    if (!context || !sourceText || m_context != context) return {};
    const auto it = m_table.find(sourceText);
    return it == m_table.end() ? QString() : QString::fromStdString(it->second);
}

}  // namespace vorlane
