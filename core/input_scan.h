#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The size of a file in bytes; 0 for a missing file and for a directory.
int64_t FileSize(const QString& path);

// True when the lower-case extension is one of the accepted input extensions.
bool IsAcceptedExtension(const QString& extension);

// The folder part of `path` (up to its last "/" or "\") below `base`, when it begins
// with `base`; otherwise, or when either is empty, "".
QString RelativeFolder(const QString& path, const QString& base);

// Adds a file to the input list: refused (false) when it is empty or a directory,
// its extension is not accepted, or it is listed already. Any thread.
bool AddInputFile(const QString& path);

// The window's hook for every file added while no console run is in progress;
// it runs on the thread that added the file.
void SetInputAddedHook(std::function<void(const QString&)> hook);

// Adds every accepted file below `folder` (ending in "/"), depth first, and returns
// how many were added. Directory links are not followed, so a walk always ends.
int ScanFolderTree(const QString& folder);

struct JobProgress;

// Thread bodies reporting through `progress`: the first walks BaseFolder(), the second
// reads the list file ListFilePath(). Both add their count to resultCount, pass the
// progress block's pause gate before each entry or line (and stop there when asked), and
// note a folder or list file that cannot be read.
void FolderScanThread(JobProgress& progress);
void ListFileThread(JobProgress& progress);

// A thread body that takes `paths` as the lines of a list file (a file is added, a folder
// walked, a path that names nothing passed over), in order, reporting as ListFileThread.
void InputPathsThread(const QStringList& paths, JobProgress& progress);
