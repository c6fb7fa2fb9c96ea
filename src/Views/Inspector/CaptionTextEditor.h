#pragma once

// The two texts of one caption, Hinglish above English, each in a field that grows from one to
// three lines. Typing changes nothing yet: the texts are handed back together (a commit) when Return
// is pressed in either field, when the keyboard focus leaves both fields (moving between them is no
// commit), and when the editor is hidden or goes. Receivers ignore a commit of unchanged texts.

#include "Timeline/CaptionTrack.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <functional>
#include <string>

namespace vorlane {

// A plain text field that wraps, grows with its text from one to three lines (then scrolls), and
// reports Return instead of inserting a line break.
class CaptionTextField : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int kMaximumLines = 3;

    explicit CaptionTextField(const QString& placeholder, QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text);
    // The line count the field is sized for now (1…3).
    int shownLines() const { return m_shownLines; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    int m_shownLines = 1;
};

class CaptionTextEditor : public QWidget {
    Q_OBJECT

public:
    using Commit = std::function<void(const std::string& hinglish, const std::string& english)>;

    CaptionTextEditor(CaptionSegment caption, Commit onCommit, QWidget* parent = nullptr);
    ~CaptionTextEditor() override;

    const CaptionSegment& caption() const { return m_caption; }
    CaptionTextField* hinglishField() const { return m_hinglish; }
    CaptionTextField* englishField() const { return m_english; }
    // True while either field has the keyboard focus.
    bool isFocused() const { return m_focused; }

    // Hands both current texts to the receiver.
    void commit();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void focusMoved(QWidget* now);

    CaptionSegment m_caption;
    Commit m_onCommit;
    CaptionTextField* m_hinglish;
    CaptionTextField* m_english;
    bool m_focused = false;
    bool m_loaded = false;
    QMetaObject::Connection m_focusWatch;   // cut first when the editor goes: its fields lose focus as they go
};

}  // namespace vorlane
