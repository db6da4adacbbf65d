// The embedded engine of a test or benchmark program keeps its locks in a folder of the run's own, not in the
// machine-wide one that another program on this computer may hold. A program started with FIREBIRD_LOCK
// set (by CTest, or by the test that started it) keeps that folder, so the processes of one test share it;
// otherwise it makes a fresh folder under the run's temporary folder before the engine starts and removes
// it at exit.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::string g_madeFolder;

void removeMadeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(g_madeFolder, ignored);
}

[[maybe_unused]] const bool g_lockFolderSet = [] {
    const char *given = std::getenv("FIREBIRD_LOCK");
    if (given && *given)
        return true;
    const char *runTmp = std::getenv("MOLVO_TEST_TMP");
    const char *tmp = std::getenv("TMPDIR");
    std::string base = runTmp && *runTmp ? runTmp : tmp && *tmp ? tmp : "/tmp";
    std::error_code ignored;
    std::filesystem::create_directories(base, ignored);
    std::string pattern = base + "/firebird-lock-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return false;
    g_madeFolder = pattern;
    ::setenv("FIREBIRD_LOCK", g_madeFolder.c_str(), 1);
    std::atexit(removeMadeFolder);
    return true;
}();

}  // namespace
