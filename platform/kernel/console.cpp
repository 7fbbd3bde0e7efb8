/*
 * Windows' underscored stream and terminal queries, answered by their POSIX counterparts.
 */
#include <cstdio>
#include <unistd.h>
#include <io.h>

int _fileno(FILE* stream) {
    return fileno(stream);
}

int _isatty(int descriptor) {
    return isatty(descriptor);
}
