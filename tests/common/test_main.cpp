#include "base/MessageBoxes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

// The application object of a test program. A program that tests windows
// defines its own (a widget application); the others get a console one.
__attribute__((weak)) std::unique_ptr<QCoreApplication> makeTestApplication(int& argc, char** argv)
{
    return std::make_unique<QCoreApplication>(argc, argv);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const std::unique_ptr<QCoreApplication> app = makeTestApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VerbandoTests"));
    // No test ever blocks on a dialog.
    installMessageHandler(std::make_shared<RecordingMessageHandler>());
    return RUN_ALL_TESTS();
}
