#pragma once

#include "App/State/LocalizationBundle.h"

#include <QTranslator>

#include <string>

namespace vorlane {

// Answers QCoreApplication::translate for one context from a string table whose keys are the
// English texts themselves (the tray's labels), so views that speak through Qt's translation
// machinery read the same tables as the rest of the program. Other contexts, and texts the table
// lacks, are left to the next translator (and in the end to the English source text).
class StringTableTranslator : public QTranslator {
    Q_OBJECT

public:
    StringTableTranslator(std::string context, StringTable table, QObject* parent = nullptr);

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return m_table.empty(); }

private:
    const std::string m_context;
    const StringTable m_table;
};

}  // namespace vorlane
