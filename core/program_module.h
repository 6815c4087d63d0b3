#pragma once

// The program's loadable modules (pixwright-gui.so, pixwright-metadata.so, pixwright-devil.so):
// each exports one C function that returns its table of functions, and every table starts
// with this header.
// The program's own definitions of the functions a module holds forward to its table.
struct ProgramModuleHeader
{
    int version; // the table's version in the build that made the module
    unsigned size; // sizeof the table in that build
};

// What a module is and holds: its file, its entry function, and its table's header in this build.
struct ProgramModuleName
{
    const char* fileName;
    const char* entryName;
    int version;
    unsigned size;
    const char* holds; // what a missing module takes away, for the line that says so
};

// Loads the module (found by FindProgramModule, every symbol bound at once) and returns the
// table its entry function returns. Null when the module is missing, cannot be loaded or
// belongs to another build (its header differs); one line on standard error then says why.
// A loaded module stays loaded.
const ProgramModuleHeader* LoadProgramModule(const ProgramModuleName& module);
