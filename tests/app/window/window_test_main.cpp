#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "window_fixture.h"

int main(int argc, char** argv) {
    // The window tests draw into memory, never onto a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // No splash over the windows under test (its own tests turn it back on).
    qputenv("PELMARK_NO_SPLASH", "1");
    // Settings written outside a window test's own folder (a frame made by a
    // test without the fixture) land here, and go with the program: no test
    // leaves a settings folder behind in the temporary folder.
    QTemporaryDir settings;
    SetProcessSettingsFolder(settings.path());
    int code;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        code = RUN_ALL_TESTS();
    }
    return code;
}
