// Changes the tags of a file over and over until it is killed: the other half of the kill test.
// Writes one byte to its standard output once the first change is done.
#include <cstdio>
#include <string>
#include <unistd.h>
#include "media.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    for (unsigned round = 0;; ++round) {
        media::Tags tags;
        tags.title = "Round " + std::to_string(round);
        tags.comment = std::string(round % 7 * 300, 'x'); // tags that grow and shrink
        if (media::WriteTags(argv[1], tags) != media::Status::Ok)
            return 1;
        if (round == 0 && write(1, "!", 1) != 1)
            return 1;
    }
}
