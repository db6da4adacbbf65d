// A benchmark runs in a home folder of its own run, made under the temporary folder before anything starts
// and removed at exit, so what the program writes below the user's home (settings, save notes on this
// workstation, caches) never reaches the real one and no run finds what an earlier run left.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::string g_home;

void removeHome() {
    std::error_code ignored;
    std::filesystem::remove_all(g_home, ignored);
}

[[maybe_unused]] const bool g_homeSet = [] {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/molvo-bench-home-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return false;
    g_home = pattern;
    ::setenv("HOME", g_home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (g_home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (g_home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (g_home + "/.cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (g_home + "/.local/state").c_str(), 1);
    std::atexit(removeHome);
    return true;
}();

}  // namespace
