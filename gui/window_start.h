#pragma once

#include <QString>

#include "settings/config_file.h"

class MainWindow;
struct Settings;

// Runs window mode from the start-up sequence to the end of the event loop and
// returns the process exit status. Without a display it prints one line on standard
// error and returns 0 before the toolkit starts.
int RunWindowMode(int argc, char** argv);

// The command line's side modes of the window: "-U" the uninstall window, "-T" the
// documentation pictures in the folder `argument` (a folder that does not exist gives
// nothing, not even a line). Neither reads nor writes the configuration file nor checks
// for updates. Without a display, one line on standard error. Returns the exit status, 0.
int RunSideMode(const QString& mode, const QString& argument, int argc, char** argv);

// The configuration of window mode: loaded before the window is built, saved after the
// event loop; AppSettings().configPath names the file. A file that exists but cannot be
// read is never replaced: standard error says why, and the end of the run saves nothing.
// A save that fails leaves the old file and says why on standard error.
ConfigLoadResult LoadWindowSettings();
void SaveWindowSettings(const ConfigLoadResult& loaded);
// Saves the configuration at once (OK or Defaults of the preferences window) unless the
// file that LoadWindowSettings found could not be read; a failure is told on standard error.
void SaveWindowSettingsNow();

// The settings as window mode leaves them at its end: the window's state and place
// (MainWindow::storeGeometry), and an empty folder history when Out Folders History is 0.
void StoreWindowState(const MainWindow& window, Settings& settings);
