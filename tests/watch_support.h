// Fixtures of the tests that watch a run as a person would: a GIF decoded
// into the pictures a viewer shows, a window's screenshot (xwd) decoded into
// colours, an X server of its own (Xvfb) and a runner started on it.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "sim/front/png.h"

namespace pc98test {

// What a viewer shows after each frame of a GIF, with the frame's delay and
// the rectangle it stored.
struct GifFrame {
    std::vector<uint8_t> picture;  // width x height indices
    int delay_cs;
    int left, top, width, height;
};
struct Gif {
    int width = 0, height = 0;
    std::vector<pc98::Rgb> colours;
    std::vector<GifFrame> frames;
    bool loops = false;  // a NETSCAPE2.0 extension
    std::string error;
};

inline Gif read_gif(const std::string& path)
{
    Gif g;
    int err = 0;
    GifFileType* f = DGifOpenFileName(path.c_str(), &err);
    if (!f) {
        g.error = GifErrorString(err);
        return g;
    }
    if (DGifSlurp(f) != GIF_OK) {
        g.error = GifErrorString(f->Error);
        DGifCloseFile(f, &err);
        return g;
    }
    g.width = f->SWidth;
    g.height = f->SHeight;
    if (f->SColorMap)
        for (int i = 0; i < f->SColorMap->ColorCount; i++) {
            const GifColorType& c = f->SColorMap->Colors[i];
            g.colours.push_back(pc98::Rgb{c.Red, c.Green, c.Blue});
        }
    std::vector<uint8_t> canvas((size_t)g.width * g.height, 0);
    for (int i = 0; i < f->ImageCount; i++) {
        const SavedImage& s = f->SavedImages[i];
        for (int e = 0; e < s.ExtensionBlockCount; e++)
            if (s.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE) g.loops = true;
        GraphicsControlBlock gcb{};
        gcb.DelayTime = -1;
        DGifSavedExtensionToGCB(f, i, &gcb);
        const GifImageDesc& d = s.ImageDesc;
        for (int y = 0; y < d.Height; y++)
            for (int x = 0; x < d.Width; x++)
                if (d.Top + y < g.height && d.Left + x < g.width)
                    canvas[(size_t)(d.Top + y) * g.width + d.Left + x] =
                        s.RasterBits[(size_t)y * d.Width + x];
        g.frames.push_back(GifFrame{canvas, gcb.DelayTime, d.Left, d.Top, d.Width, d.Height});
    }
    DGifCloseFile(f, &err);
    return g;
}

// A palette PNG's indices, row by row; empty when it cannot be read.
inline std::vector<uint8_t> read_png_indices(const std::string& path, int& width, int& height)
{
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        width = (int)png_get_image_width(png, info);
        height = (int)png_get_image_height(png, info);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
            png_get_bit_depth(png, info) == 8) {
            png_bytepp rows = png_get_rows(png, info);
            for (int y = 0; y < height; y++) out.insert(out.end(), rows[y], rows[y] + width);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

inline std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// A window's screenshot as xwd writes it (a 24- or 32-bit TrueColor
// ZPixmap): its colours, row by row.
struct Shot {
    int width = 0, height = 0;
    std::vector<pc98::Rgb> pixels;
    std::string error;
};

inline Shot read_xwd(const std::string& path)
{
    Shot s;
    const std::vector<uint8_t> b = read_file(path);
    auto u32 = [&](size_t at) {
        return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 |
               b[at + 3];
    };
    if (b.size() < 100 || u32(4) != 7) {
        s.error = "not an XWD file";
        return s;
    }
    const uint32_t header = u32(0), format = u32(8), byte_order = u32(28), bpp = u32(44),
                   line = u32(48), red = u32(56), green = u32(60), blue = u32(64),
                   ncolours = u32(76);
    s.width = (int)u32(16);
    s.height = (int)u32(20);
    const size_t data = header + (size_t)ncolours * 12;
    if (format != 2 || (bpp != 32 && bpp != 24) || b.size() < data + (size_t)line * s.height) {
        s.error = "an XWD image of a kind these tests do not read";
        return s;
    }
    auto channel = [](uint32_t v, uint32_t mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            shift++;
        }
        return (uint8_t)((v >> shift) & mask);
    };
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++) {
            const uint8_t* p = &b[data + (size_t)y * line + (size_t)x * (bpp / 8)];
            const uint32_t v =
                byte_order == 0
                    ? (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (bpp == 32 ? p[3] << 24 : 0)
                    : (bpp == 32 ? (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]
                                 : (uint32_t)p[0] << 16 | p[1] << 8 | p[2]);
            s.pixels.push_back(pc98::Rgb{channel(v, red), channel(v, green), channel(v, blue)});
        }
    return s;
}

// Where a screenshot does not show the 640 x 480 pixels of video memory
// (the key-wait screen) through the palette: "" when it shows them all.
inline std::string unlike_screen(const Shot& s, const std::vector<uint8_t>& vram, pc98::Palette p)
{
    if (!s.error.empty()) return s.error;
    if (s.width != 640 || s.height != 480 || vram.size() < 640 * 480)
        return "a " + std::to_string(s.width) + " x " + std::to_string(s.height) + " window";
    int wrong = 0;
    std::string first;
    for (int i = 0; i < 640 * 480; i++) {
        const pc98::Rgb want = pc98::palette_colour(p, vram[i]), got = s.pixels[i];
        if (got.r == want.r && got.g == want.g && got.b == want.b) continue;
        if (!wrong++)
            first = "pixel (" + std::to_string(i % 640) + ", " + std::to_string(i / 640) +
                    "): index " + std::to_string(vram[i]) + " shows " + std::to_string(got.r) +
                    "," + std::to_string(got.g) + "," + std::to_string(got.b);
    }
    return wrong ? std::to_string(wrong) + " pixels wrong, the first " + first : "";
}

// The output of a shell command, or "" when it fails.
inline std::string shell(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (pclose(p) != 0) return "";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

inline bool have(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// An X server of the test's own, on a display number it picks, and a
// runner started on it with its output in files.
class XvfbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* p : {"Xvfb", "xdotool", "xwd", "xprop"})
            ASSERT_TRUE(have(p)) << p << " is missing: tools/setup installs it";
        char tmpl[] = "/tmp/pc98-watch-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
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
        for (int i = 0; i < 100 && x("xdotool getdisplaygeometry").empty(); i++)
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
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Starts `command` (a shell command line) in the test's directory on the display.
    void start(const std::string& command)
    {
        runner_ = fork();
        if (runner_ == 0) {
            setenv("DISPLAY", display_.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            const std::string cmd =
                "cd '" + dir_ + "' && exec " + command + " >stdout.txt 2>stderr.txt";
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
        const std::string path = dir_ + "/shot.xwd";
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
    std::string text(const std::string& name) const
    {
        const std::vector<uint8_t> b = read_file(dir_ + "/" + name);
        return std::string(b.begin(), b.end());
    }

    std::string dir_, display_;
    pid_t xvfb_ = 0, runner_ = 0;
    int status_ = 0;
};

}  // namespace pc98test
