#pragma once

#include <QString>

// The program's stored settings: an INI file at the standard per-user place (tests move it with
// QSettings::setPath), group "Initialisation/KelveRavazeru" of the "Norvane"/"Pelorix" settings.

// The text stored under `name`; empty when it is not set or cannot be read. Nothing has a built-in value.
QString settingText(const QString& name);

// The file that holds the settings.
QString settingsFileName();
// Makes the settings file readable and writable by its owner only (it holds the map service's
// access key); nothing when no regular file stands at its path or its owner made it read-only.
void restrictSettingsFile();
