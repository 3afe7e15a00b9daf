#pragma once
// One QApplication for the whole test program (offscreen platform).

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace uitest {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!qApp) {
            static int argc = 1;
            static char name[] = "test_ui";
            static char* argv[] = {name, nullptr};
            qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
            new QApplication(argc, argv);
        }
    }
};

inline ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Shows a window and waits until it is the active one.
inline bool showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w, 2000);
}

}  // namespace uitest
