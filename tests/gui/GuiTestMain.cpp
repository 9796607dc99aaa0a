// The window tests run headless: without a platform chosen, the offscreen one is used.
#include "GuiTestSupport.h"
#include "widgets/Application.h"
#include "widgets/Fonts.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    mosaikon::testing::UseScratchSettings();
    ::testing::InitGoogleTest(&argc, argv);
    mosaikon::MosaikonApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MOSAIKON"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    mosaikon::RegisterTahomaFallback(); // the fonts the program uses
    return RUN_ALL_TESTS();
}
