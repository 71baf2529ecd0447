// The runners as a user starts them, each in a child process (a crash is
// seen as a crash), in a scratch directory of their own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pc98test {

struct ToolRun {
    bool exited;      // ended through exit, not a signal
    int code;         // its exit code, or the signal's number
    double seconds;   // wall-clock time
    long max_rss_kb;  // its peak resident memory
};

class ScratchDir {
public:
    ScratchDir()
    {
        char tmpl[] = "/tmp/pc98emu-test-XXXXXX";
        if (mkdtemp(tmpl)) path_ = tmpl;
    }
    ~ScratchDir()
    {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream f(path_ + "/" + name, std::ios::binary);
        f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }
    std::string read(const std::string& name) const
    {
        std::ifstream f(path_ + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Runs `tool args` here with no input, its output in stdout.txt and
    // stderr.txt, its address space bounded (a leak ends in a crash).
    ToolRun run(const std::string& tool, const std::string& args,
                const std::string& out = "stdout.txt", const std::string& err = "stderr.txt") const
    {
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer reserves terabytes of address space for its shadow
        // memory: no bound on it here.
        const std::string limit = "";
#else
        const std::string limit = "ulimit -v 2000000 && ";
#endif
        const std::string cmd = "cd '" + path_ + "' && " + limit + "exec '" + tool + "' " + args +
                                " </dev/null >" + out + " 2>" + err;
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
            _exit(127);
        }
        int status = 0;
        struct rusage use {};
        if (pid < 0 || wait4(pid, &status, 0, &use) != pid) return {false, -1, 0, 0};
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (WIFEXITED(status)) return {true, WEXITSTATUS(status), s, use.ru_maxrss};
        return {false, WIFSIGNALED(status) ? WTERMSIG(status) : -1, s, use.ru_maxrss};
    }

private:
    std::string path_;
};

}  // namespace pc98test
