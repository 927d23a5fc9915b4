#pragma once

#include "dialogs/ChooseColorElectrodeFrm.h"
#include "app/MainForm.h"
#include "dialogs/SurveyGridForm.h"
#include "model/GeoCoords.h"
#include "platform/widgets/StringGrid.h"
#include "support/ChildNamed.h"
#include "support/ScriptedPrompt.h"
#include "view/GridView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <memory>

// The main window of a running program with its two dialogs, with settings, log folder and prompt of the test's own.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QApplication::setQuitOnLastWindowClosed(false);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder());
        savedAppData = qgetenv("APPDATA");
        hadAppData = qEnvironmentVariableIsSet("APPDATA");
        qputenv("APPDATA", appDataFolder().toUtf8());
        // The map's image cache lies in the user's cache folder.
        savedCache = qgetenv("XDG_CACHE_HOME");
        hadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cacheFolder().toUtf8());
    }

    void TearDown() override
    {
        stop(false);
        if (hadAppData)
            qputenv("APPDATA", savedAppData);
        else
            qunsetenv("APPDATA");
        if (hadCache)
            qputenv("XDG_CACHE_HOME", savedCache);
        else
            qunsetenv("XDG_CACHE_HOME");
    }

    QString settingsFolder() const { return folder.path() + QStringLiteral("/settings"); }
    QString appDataFolder() const { return folder.path() + QStringLiteral("/appdata"); }
    QString cacheFolder() const { return folder.path() + QStringLiteral("/cache"); }
    QString settingsFile() const { return settingsFolder() + QStringLiteral("/Norvane/Pelorix.ini"); }

    // Creates the windows in the program's order.
    void start(bool show = true)
    {
        main = std::make_unique<TMainForm>();
        dialog = &main->surveyGridForm();
        colours = &main->colourDialog();
        if (show)
            main->show();
    }

    // Closes the main window (which writes the settings) and destroys the windows.
    void stop(bool closeFirst = true)
    {
        if (main && closeFirst)
            main->close();
        colours = nullptr;
        dialog = nullptr;
        main.reset();
    }

    void restart()
    {
        stop();
        start();
    }

    // The survey-grid dialog's values with these node counts and spacings, not yet applied.
    void setDialogGrid(int nodesX, int nodesY, double spacingX, double spacingY)
    {
        SurveyGridValues edited = dialog->getValues();
        edited.sizeX = static_cast<std::uint32_t>(nodesX);
        edited.sizeY = static_cast<std::uint32_t>(nodesY);
        edited.spacingX = spacingX;
        edited.spacingY = spacingY;
        dialog->setValues(edited);
    }

    // OK in the survey-grid dialog after it was shown with its applied values.
    void createGrid()
    {
        dialog->FormShow();
        dialog->OkSpeedButtonClick();
    }

    // A control of the main window or of the survey-grid dialog, by its name in the form.
    template <class T>
    T* child(const char* name)
    {
        return childOf<T>(*main, name);
    }
    template <class T>
    T* dialogChild(const char* name)
    {
        return childOf<T>(*dialog, name);
    }
    StringGrid* grid() { return child<StringGrid>("SurveyGridStringGrid"); }

    QTemporaryDir folder;
    ScriptedPrompt prompt;
    std::unique_ptr<TMainForm> main;
    // The main window's survey-grid dialog.
    TSurveyGridForm* dialog = nullptr;
    // The main window's marker-colour dialog.
    TChooseColorElectrodeFrm* colours = nullptr;

private:
    QByteArray savedAppData;
    bool hadAppData = false;
    QByteArray savedCache;
    bool hadCache = false;
};
