// libFuzzer target of the SVG check: each input goes through the check, and what it accepts is
// parsed and drawn by the renderer at the news icon's size, as the render process does. A trap on
// open() and connect() aborts when the check or the renderer opens a file (other than the fonts
// and plug-ins drawing needs) or a connection: an accepted document named something outside
// itself. libFuzzer's -timeout and -rss_limit_mb catch accepted documents that draw too long or
// too large.
#include "platform/ui/svg_kit.h"

#include <QByteArray>
#include <QGuiApplication>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>

namespace {

std::atomic<bool> g_armed{false};

// Drawing text reads fonts and the font configuration; pictures load Qt's image plug-ins.
bool drawingNeeds(const char* path)
{
    static const char* const allowed[] = {"/usr/share/fonts/",      "/usr/local/share/fonts/",
                                          "/usr/share/fontconfig/", "/etc/fonts/",
                                          "/var/cache/fontconfig/", "/usr/lib/x86_64-linux-gnu/qt6/plugins/"};
    if (!path)
        return false;
    for (const char* prefix : allowed)
        if (std::strncmp(path, prefix, std::strlen(prefix)) == 0)
            return true;
    // The user's own font cache.
    return std::strstr(path, "/.cache/fontconfig/") != nullptr;
}

// libFuzzer writes the input it stops on ("timeout-...", "crash-...") while the trap is armed.
bool fuzzerArtifact(const char* path)
{
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    const char* name = slash ? slash + 1 : path;
    for (const char* prefix : {"timeout-", "crash-", "oom-", "leak-", "slow-unit-"})
        if (name && std::strncmp(name, prefix, std::strlen(prefix)) == 0)
            return true;
    return false;
}

void check(const char* call, const char* path)
{
    if (!g_armed.load() || drawingNeeds(path) || fuzzerArtifact(path))
        return;
    std::fprintf(stderr, "TRAP: %s(\"%s\") while checking or drawing a document\n", call, path ? path : "");
    std::abort();
}

template <typename F> F real(const char* name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

mode_t modeArgument(int flags, va_list& arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    check("open", path);
    static const auto next = real<int (*)(const char*, int, ...)>("open");
    return next(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    check("open64", path);
    static const auto next = real<int (*)(const char*, int, ...)>("open64");
    return next(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    check("openat", path);
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat");
    return next(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    check("openat64", path);
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat64");
    return next(folder, path, flags, mode);
}

int __open_2(const char* path, int flags)
{
    check("__open_2", path);
    static const auto next = real<int (*)(const char*, int)>("__open_2");
    return next(path, flags);
}

int __open64_2(const char* path, int flags)
{
    check("__open64_2", path);
    static const auto next = real<int (*)(const char*, int)>("__open64_2");
    return next(path, flags);
}

FILE* fopen(const char* path, const char* mode)
{
    check("fopen", path);
    static const auto next = real<FILE* (*)(const char*, const char*)>("fopen");
    return next(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    check("fopen64", path);
    static const auto next = real<FILE* (*)(const char*, const char*)>("fopen64");
    return next(path, mode);
}

int connect(int socket, const struct sockaddr* address, socklen_t length)
{
    check("connect", "(socket)");
    static const auto next = real<int (*)(int, const struct sockaddr*, socklen_t)>("connect");
    return next(socket, address, length);
}

int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "svg_check_fuzzer";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    // Fonts and image plug-ins load once, before the trap is armed.
    plat::ui::renderDownloadedSvg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><text "
                                  "font-family=\"serif\">a</text><text font-family=\"sans-serif\">b</text></svg>",
                                  55, 55, 0, plat::ui::SvgPng);
    return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray source(reinterpret_cast<const char*>(data), qsizetype(size));
    g_armed.store(true);
    // The check first; an accepted document is drawn as the render process draws a news icon.
    plat::ui::renderDownloadedSvg(source, 55, 55, -1, plat::ui::SvgBmp);
    g_armed.store(false);
    return 0;
}

}  // extern "C"
