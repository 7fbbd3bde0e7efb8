// The commands of the globalfunc tool that have files of their own. Each takes the arguments
// after its name and returns the exit status (2 for bad usage, after saying why).
#pragma once

int Import(int count, char** arguments);
int Info(int count, char** arguments);

// What --help prints after "usage: globalfunc ".
extern const char kImportHelp[];
extern const char kInfoHelp[];
