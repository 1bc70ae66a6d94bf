/*
 * Runs qeltool as a child process through posix_spawn, with its standard output and error sent to
 * two files in a temporary directory that the test reads after it ends. The constructor starts the
 * child, wait reaps it and turns its status into an exit code, and the destructor kills and reaps
 * a child that was never waited for. run wraps one start, one wait and the reading of both files.
 */
#pragma once
// qeltool run as a user runs it: a child process whose standard output and
// error go to files the test reads afterwards.

#include "support/TempDir.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

// Passed to posix_spawn so the child inherits the test's current environment, including any
// variable a test changed with setenv just before.
extern char** environ;

namespace qel::test {

inline const std::string kQeltool = std::string(QEL_PROGRAM_DIR) + "/qeltool";

class Qeltool {
public:
    // `program`: another copy of qeltool (one moved elsewhere).
    explicit Qeltool(std::vector<std::string> args, const std::string& program = kQeltool) {
        // The program path becomes argv[0], which posix_spawn also uses as the path to execute,
        // with no PATH search.
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) {
            // The pointers point into args, which lives until the constructor returns, so they
            // stay valid through the posix_spawn call.
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptors 1 and 2 are opened in the child only, and truncated so each run starts with
        // empty output files.
        posix_spawn_file_actions_addopen(&actions, 1, outFile_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            // A failed spawn leaves pid_ at -1, so wait returns -1 and the destructor sends no
            // signal.
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Qeltool() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    Qeltool(const Qeltool&) = delete;
    Qeltool& operator=(const Qeltool&) = delete;

    int wait() {
        int status = 0;
        // Returns -1 both when no child was started and when waitpid fails.
        if (pid_ < 0 || ::waitpid(pid_, &status, 0) != pid_) {
            return -1;
        }
        // Clearing pid_ stops the destructor from killing a pid that has already been reaped.
        pid_ = -1;
        // Mirrors the shell's convention: a child killed by SIGKILL (9) gives 128 + 9 = 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void signal(int sig) const { ::kill(pid_, sig); }
    [[nodiscard]] std::string out() const { return readFile(outFile_); }
    [[nodiscard]] std::string err() const { return readFile(errFile_); }

private:
    TempDir dir_;
    // dir_ is declared before these members, so the directory exists when the paths are built and
    // when the constructor body opens them.
    std::string outFile_ = dir_.file("stdout");
    std::string errFile_ = dir_.file("stderr");
    pid_t pid_ = -1;
};

inline int run(const std::vector<std::string>& args, std::string* err = nullptr,
               std::string* out = nullptr) {
    // The tool is destroyed only after both files are read, which keeps the temporary directory
    // alive until then.
    Qeltool tool(args);
    const int rc = tool.wait();
    if (err != nullptr) {
        *err = tool.err();
    }
    if (out != nullptr) {
        *out = tool.out();
    }
    return rc;
}

} // namespace qel::test
