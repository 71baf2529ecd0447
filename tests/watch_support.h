// The X server fixture of the tests that watch a run as a person would: an
// X server of its own (Xvfb), a runner started on it, its window found,
// shot, typed into and closed.
#pragma once

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "images.h"
#include "scratch.h"

namespace pc98test {

// How long a test waits for a runner or the X server before it calls it hung:
// far above what any of them takes, under the sanitizers on a busy machine too.
const int PATIENCE_S = 600;

// An X server of the test's own, on a display number it picks, and a
// runner started on it with its output in files.
class XvfbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* p : {"Xvfb", "xdotool", "xwd", "xprop"})
            ASSERT_TRUE(have(p)) << p << " is missing: tools/setup installs it";
        ASSERT_FALSE(dir_.path().empty());
        // A display number of this process's own (Xvfb's own choice races
        // with other tests starting theirs); the server says when it is up,
        // and does not reset between clients (a client connecting while it
        // does is refused).
        for (int n = 1000 + getpid() % 30000, tries = 0; display_.empty() && tries < 20;
             n += 30000 / 20, tries++) {
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            xvfb_ = fork();
            if (xvfb_ == 0) {
                close(fds[0]);
                const std::string fd = std::to_string(fds[1]), name = ":" + std::to_string(n);
                std::freopen("/dev/null", "w", stderr);
                execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                       "800x600x24", "-nolisten", "tcp", "-noreset", (char*)nullptr);
                _exit(127);
            }
            close(fds[1]);
            // The whole line: a server whose write finds the pipe closed ends.
            std::string num;
            char c;
            while (num.size() < 16 && read(fds[0], &c, 1) == 1 && c != '\n') num += c;
            close(fds[0]);
            if (!num.empty() && std::atoi(num.c_str()) == n) {
                display_ = ":" + std::to_string(n);
            } else {
                waitpid(xvfb_, nullptr, 0);  // that display is taken
                xvfb_ = 0;
            }
        }
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        // Up once a client gets an answer from it.
        for (int i = 0; i < PATIENCE_S * 10 && x("xdotool getdisplaygeometry").empty(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_NE(x("xdotool getdisplaygeometry"), "")
            << "Xvfb on " << display_ << " answers nothing";
    }
    void TearDown() override
    {
        if (runner_ > 0) {
            kill(runner_, SIGKILL);
            waitpid(runner_, nullptr, 0);
        }
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
    }

    // Starts `command` (a shell command line) in the test's directory on the display.
    void start(const std::string& command)
    {
        runner_ = fork();
        if (runner_ == 0) {
            setenv("DISPLAY", display_.c_str(), 1);
            // SDL picks its driver as it does for a user: the display given.
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            const std::string cmd =
                "cd '" + dir_.path() + "' && exec " + command + " >stdout.txt 2>stderr.txt";
            execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
            _exit(127);
        }
    }
    // An X command on the test's display.
    std::string x(const std::string& cmd) { return shell("DISPLAY=" + display_ + " " + cmd); }

    // Takes a screenshot of window `id`, then answers the key wait with `key`
    // (an xdotool key name). The screenshot is empty with its error set when
    // it could not be taken.
    Shot shoot_and_type(const std::string& id, const std::string& key)
    {
        const std::string path = dir_.at("shot.xwd");
        Shot s;
        if (std::system(("DISPLAY=" + display_ + " xwd -silent -id " + id + " -out '" + path + "'")
                            .c_str()) != 0)
            s.error = "xwd failed";
        x("xdotool windowfocus --sync " + id + " key " + key);
        return s.error.empty() ? read_xwd(path) : s;
    }

    // Asks window `id` to close as a window manager does when its close
    // button is pressed: a WM_DELETE_WINDOW message. Xlib is loaded here
    // (the runner's SDL loads it the same way), so the tests link nothing
    // of X.
    bool ask_to_close(const std::string& id)
    {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW);
        if (!x11) return false;
        using Open = void* (*)(const char*);
        using Intern = unsigned long (*)(void*, const char*, int);
        using Send = int (*)(void*, unsigned long, int, long, void*);
        using Call = int (*)(void*);
        auto open = (Open)dlsym(x11, "XOpenDisplay");
        auto intern = (Intern)dlsym(x11, "XInternAtom");
        auto send = (Send)dlsym(x11, "XSendEvent");
        auto sync = (Call)dlsym(x11, "XFlush");
        auto close_display = (Call)dlsym(x11, "XCloseDisplay");
        void* d =
            open && intern && send && sync && close_display ? open(display_.c_str()) : nullptr;
        bool sent = false;
        if (d) {
            // XClientMessageEvent inside the 24 longs of an XEvent.
            union {
                struct {
                    int type;
                    unsigned long serial;
                    int send_event;
                    void* display;
                    unsigned long window, message_type;
                    int format;
                    long data[5];
                } client;
                long pad[24];
            } e{};
            e.client.type = 33;  // ClientMessage
            e.client.display = d;
            e.client.window = std::stoul(id);
            e.client.message_type = intern(d, "WM_PROTOCOLS", 0);
            e.client.format = 32;
            e.client.data[0] = (long)intern(d, "WM_DELETE_WINDOW", 0);
            sent = send(d, e.client.window, 0, 0, &e) != 0;
            sync(d);
            close_display(d);
        }
        dlclose(x11);
        return sent;
    }

    // The runner's window (found by its class, `name`), once its title holds
    // `text`; "" after `seconds`. The title is read as UTF-8 (_NET_WM_NAME):
    // in a UTF-8 locale Xlib gives WM_NAME a type that xdotool cannot read.
    std::string window_titled(const std::string& name, const std::string& text, int seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            const std::string id =
                x("xdotool search --class '^" + name + "$' 2>/dev/null | head -1");
            if (!id.empty() &&
                x("xprop -id " + id + " -notype _NET_WM_NAME").find(text) != std::string::npos)
                return id;
            if (waitpid(runner_, &status_, WNOHANG) == runner_) {
                runner_ = 0;
                return "";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "";
    }
    // The runner's exit code, or -1 when it has not ended within `seconds`.
    int exit_code(int seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (runner_ > 0 && std::chrono::steady_clock::now() < until) {
            if (waitpid(runner_, &status_, WNOHANG) == runner_) {
                runner_ = 0;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (runner_ > 0) return -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    std::string text(const std::string& name) const { return dir_.read(name); }

    ScratchDir dir_;
    std::string display_;
    pid_t xvfb_ = 0, runner_ = 0;
    int status_ = 0;
};

}  // namespace pc98test
