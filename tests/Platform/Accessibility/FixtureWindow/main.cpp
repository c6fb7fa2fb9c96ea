// A small window for the accessibility tests: a button, a text field and a password field at fixed
// places, so that a test knows where each one is from the window's position alone.
//   vorlane_accessibility_fixture [--focus text|password]
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Vorlane Accessibility Fixture");
    window.setFixedSize(400, 200);

    auto* button = new QPushButton("Press me", &window);
    button->setGeometry(20, 20, 160, 40);
    auto* text = new QLineEdit("hello world", &window);
    text->setAccessibleName("Greeting");
    text->setGeometry(20, 80, 300, 30);
    auto* password = new QLineEdit(&window);
    password->setAccessibleName("Password");
    password->setEchoMode(QLineEdit::Password);
    password->setGeometry(20, 130, 300, 30);

    QWidget* initialFocus = button;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--focus") != 0) continue;
        if (std::strcmp(argv[i + 1], "text") == 0) initialFocus = text;
        if (std::strcmp(argv[i + 1], "password") == 0) initialFocus = password;
    }
    window.move(200, 150);
    window.show();
    window.activateWindow();
    initialFocus->setFocus();
    // A real resize after the window manager placed the window makes Qt read its true position
    // (managers that reparent do not always tell it), which the accessibility frames are built from.
    QTimer::singleShot(300, &window, [&window] {
        window.setFixedSize(400, 201);
        QTimer::singleShot(200, [] {
            std::puts("ready");
            std::fflush(stdout);
        });
    });
    return app.exec();
}
