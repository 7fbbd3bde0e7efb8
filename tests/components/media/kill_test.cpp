/*
 * Starts a worker process that rewrites the tags of a media file without end, kills it at a random
 * moment and checks that the file on disk is still whole. The worker reports its first finished
 * change through a pipe, and only then does the random wait begin. The rounds for one file share a
 * folder, so each starts from what the last kill left.
 */
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include "fixtures.h"
#include "media.h"

namespace {

using media::Status;

// A few rounds in CI; QEL_KILL_ROUNDS=300 for the long run by hand.
int Rounds() {
    const char* rounds = std::getenv("QEL_KILL_ROUNDS");
    return rounds != nullptr ? std::atoi(rounds) : 12;
}

TEST(Replace, NeverLeaveABrokenFileWhenKilledWhileWriting) {
    std::mt19937 random(12);
    int leftovers = 0, rounds = Rounds();
    for (const char* name : {"tone.mp3", "tone.m4a", "tone.ogg"}) {
        SCOPED_TRACE(name);
        fixtures::HostFolder folder;
        std::string path = fixtures::CopyMedia(name, folder.Path());
        std::string packets = fixtures::PacketChecksum(path);
        for (int round = 0; round < rounds; ++round) {
            int ready[2];
            ASSERT_EQ(pipe(ready), 0);
            pid_t worker = fork();
            ASSERT_GE(worker, 0);
            if (worker == 0) {
                dup2(ready[1], 1);
                execl(WRITE_WORKER, WRITE_WORKER, path.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            // With this end closed, a worker that dies early gives read() an end of file, which
            // fails the check instead of blocking it.
            close(ready[1]);
            char byte;
            ASSERT_EQ(read(ready[0], &byte, 1), 1);
            close(ready[0]);
            usleep(std::uniform_int_distribution<unsigned>(0, 20000)(random));
            kill(worker, SIGKILL);
            int status;
            waitpid(worker, &status, 0);
            // The worker ends by itself only when a step fails, so a normal exit here means a
            // failed start or write.
            ASSERT_TRUE(WIFSIGNALED(status));

            SCOPED_TRACE(round);
            media::StreamFacts facts;
            media::Tags tags;
            ASSERT_EQ(media::ReadTags(path, facts, tags), Status::Ok);
            ASSERT_TRUE(tags.title && tags.title->rfind("Round ", 0) == 0);
            ASSERT_EQ(fixtures::PacketChecksum(path), packets);
            for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
                if (entry.path() != path) {
                    ++leftovers; // a temporary name between its link and its rename
                    // Removed so that the next round does not count it again.
                    std::filesystem::remove(entry.path());
                }
        }
    }
    RecordProperty("leftovers", leftovers);
    std::printf("%d rounds per file, %d temporary files left behind\n", rounds, leftovers);
}

} // namespace
