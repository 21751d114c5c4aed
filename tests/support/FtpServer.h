// A loopback FTP server for one test (tests/support/ftp_server.py on Debian's python3 with pyftpdlib),
// serving a scratch folder. Tests skip when the server cannot start.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

// Spawns a Python script as a child process with its standard input and output on pipes, and
// learns the listening port from the first line it prints. Start fills in the folder, port, pipe
// end and process id, and the destructor releases them, also after a Start that failed halfway.
// Call Start once per object, since a second call would overwrite the handles of the first.
extern char** environ;

class LoopbackFtpServer {
public:
    static constexpr const char* kUser = "teacher";
    static constexpr const char* kPassword = "s3cret-pw";

    // Starts the server on a fresh folder; false (with the reason in `why`) when it cannot.
    bool Start(std::string& why) {
        if (::access("/usr/bin/python3", X_OK) != 0) {
            why = "no /usr/bin/python3";
            return false;
        }
        // A writable array, because mkdtemp replaces the six X's in place with the name it chose.
        char tmpl[] = "/tmp/veranth-ftp-XXXXXX";
        if (!::mkdtemp(tmpl)) {
            why = "no scratch folder";
            return false;
        }
        root = tmpl;
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) {
            why = "no pipe";
            return false;
        }
        const std::string script = std::string(VERANTH_TEST_DATA) + "/../support/ftp_server.py";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        // The child must not keep the write end of its own input, or closing stdin_ here would
        // never give it end of file.
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        const char* argv[] = {"/usr/bin/python3", script.c_str(), root.c_str(), kUser, kPassword, nullptr};
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        stdin_ = toChild[1];
        if (rc != 0) {
            why = "python3 did not start";
            ::close(fromChild[0]);
            return false;
        }
        std::string line;
        char c;
        while (::read(fromChild[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(fromChild[0]);
        // "2121" gives 2121; a child that exits without printing ends the read loop with an empty
        // line, which gives 0 and counts as failure.
        port = std::atoi(line.c_str());
        if (port <= 0) {
            why = "the FTP server did not start (is python3-pyftpdlib installed?)";
            return false;
        }
        return true;
    }

    ~LoopbackFtpServer() {
        if (stdin_ >= 0) ::close(stdin_);
        // The guard matters: kill with -1 would signal every process the user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        // Removed only after the child has been waited for; the error_code overload reports
        // failures without throwing out of the destructor.
        if (!root.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    }

    std::string root;
    int port = 0;

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
};
