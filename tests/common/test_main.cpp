#include "base/MessageBoxes.h"

#ifdef VERBANDO_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <gtest/gtest.h>

#include <memory>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Programs that test windows (verbando_add_test's GUI option) need a widget application.
#ifdef VERBANDO_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setApplicationName(QStringLiteral("VerbandoTests"));
    // No test ever blocks on a dialog.
    installMessageHandler(std::make_shared<RecordingMessageHandler>());
    return RUN_ALL_TESTS();
}
