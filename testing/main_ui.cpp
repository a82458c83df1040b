// Window tests run headless (QT_QPA_PLATFORM=offscreen) in one application.

#include "app/ui/Aparencia.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vestra::configurarAplicacao(app);
    // Settings of the workstation (grid widths) go to a folder of the run.
    QTemporaryDir configuracao;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configuracao.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
