/*
 * Keeps one AppRecords for the whole process and hands out references to its members, so every
 * accessor here reads and writes the same objects. ResetAppRecords puts each member back to its
 * starting state.
 */
#include "core/app_records.h"

AppRecords& Records()
{
    // Constructed on the first call; every later call returns the same object.
    static AppRecords records;
    return records;
}

void ResetAppRecords()
{
    AppRecords& r = Records();
    r.settings = Settings{};
    r.job = ConversionJob{};
    r.inputList.clear();
    r.baseFolder.clear();
    r.listFilePath.clear();
    r.registry.clear();
    r.progress.requestStop();
    r.progress.reset(true);
    r.progress.finished = false;
    r.progress.gate.resume();
    r.hooks = AppHooks{};
}

Settings& AppSettings()
{
    return Records().settings;
}

ConversionJob& AppJob()
{
    return Records().job;
}

InputList& AppInputList()
{
    return Records().inputList;
}

QString& BaseFolder()
{
    return Records().baseFolder;
}

QString& ListFilePath()
{
    return Records().listFilePath;
}

FormatRegistry& AppRegistry()
{
    return Records().registry;
}

JobProgress& AppProgress()
{
    return Records().progress;
}
