#include "base/MessageBoxes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VerbandoTests"));
    // No test ever blocks on a dialog.
    installMessageHandler(std::make_shared<RecordingMessageHandler>());
    return RUN_ALL_TESTS();
}
