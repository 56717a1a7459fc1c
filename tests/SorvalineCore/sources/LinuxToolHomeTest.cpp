// The tools this machine's distribution does not bring, laid out in a home as their own documentation
// gives their places on Linux: a developer-mode scan with the Linux layout finds each place once, with
// the bytes it takes. (The tools it does bring write their data for real in tests/SorvalineCore/realtools.)
#include "LinuxHomeScan.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

struct Place {
    std::string tool;
    // The place the tool keeps, then the files in it (relative to the place), as the tool writes them.
    std::string place;
    std::vector<std::string> files;
    // Shown with its size but not offered, as System Data shows the trash.
    bool shownOnly = false;
};

// A 40 KiB file, so that each place takes more than a folder's worth of blocks.
void writeSome(const fs::path& file, const std::string& content = {})
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << (content.empty() ? std::string(40 * 1024, 'x') : content);
}

// Places relative to the home folder, in the home's default base folders.
const std::vector<Place> homePlaces = {
    // Browsers: each keeps its cache in the cache folder, a folder per profile inside.
    {"Google Chrome", ".cache/google-chrome", {"Default/Cache/Cache_Data/data_1", "Profile 1/Code Cache/js/index"}},
    {"Brave", ".cache/BraveSoftware/Brave-Browser", {"Default/Cache/Cache_Data/data_1"}},
    {"Microsoft Edge", ".cache/microsoft-edge", {"Default/Cache/Cache_Data/data_1"}},
    {"Vivaldi", ".cache/vivaldi", {"Default/Cache/Cache_Data/data_1"}},
    {"Opera", ".cache/opera", {"Cache/Cache_Data/data_1"}},
    // A Firefox profile of the older layout, its profile in ~/.mozilla, its cache in the cache folder.
    {"Firefox", ".cache/mozilla/firefox/x1y2z3.default-release", {"cache2/entries/0A1B", "startupCache/startupCache.8.little"}},
    // Package caches that keep one place on every system, and those that follow the cache folder.
    {"Bun", ".bun/install/cache", {"left-pad@1.3.0@@@1/index.js"}},
    {"conda", "miniconda3/pkgs", {"numpy-1.26.4-py311h64a7726_0.conda"}},
    {"conda (user)", ".conda/pkgs", {"zlib-1.2.13-h5eee18b_0.conda"}},
    {"Homebrew on Linux", ".cache/Homebrew", {"downloads/abc--jq-1.7.1.bottle.tar.gz"}},
    {"Gradle", ".gradle/caches", {"modules-2/files-2.1/junit/junit/4.13.2/abc/junit-4.13.2.jar"}},
    {"Maven", ".m2/repository", {"junit/junit/4.13.2/junit-4.13.2.jar"}},
    {"uv", ".cache/uv", {"wheels-v1/pypi/idna/idna-3.6-py3-none-any.whl"}},
    {"Yarn Berry", ".yarn/berry/cache", {"left-pad-npm-1.3.0-12345.zip"}},
    {"SwiftPM on Linux", ".cache/org.swift.swiftpm", {"repositories/swift-argument-parser-abc/HEAD"}},
    {"Cargo", ".cargo/registry", {"cache/index.crates.io-6f17d22bba15001f/serde-1.0.197.crate"}},
    // Editors and their caches.
    {"VS Code", ".config/Code/CachedData", {"1a2b3c/chrome/js/0.code"}},
    // JetBrains IDEs and Android Studio keep their logs inside their per-version cache folder; Cursor its
    // caches in its configuration folder.
    {"JetBrains", ".cache/JetBrains/IntelliJIdea2024.1", {"caches/content.dat", "log/idea.log"}},
    {"Android Studio", ".cache/Google/AndroidStudio2024.1", {"caches/content.dat", "log/idea.log"}},
    {"Cursor", ".config/Cursor/CachedData", {"1a2b3c/chrome/js/0.code"}},
    {"Cursor's GPU cache", ".config/Cursor/GPUCache", {"data_1"}},
    // Local models.
    {"Hugging Face", ".cache/huggingface/hub/models--acme--tiny", {"blobs/7d3a9c", "refs/main"}},
    // App caches of ordinary, Flatpak and Snap apps.
    {"an app", ".cache/someapp", {"data/cache.bin"}},
    {"thumbnails", ".cache/thumbnails", {"normal/0123456789abcdef.png"}},
    {"a Flatpak app", ".var/app/org.example.Maps/cache", {"tiles/0/0.png"}},
    {"a Snap app", "snap/someeditor/common/.cache", {"fontconfig/abc-le64.cache-8"}},
    // Logs an app keeps in the state folder, and in its cache folder.
    {"an app's state logs", ".local/state/someapp/logs", {"app.log", "app.1.log"}},
    {"logs in a cache folder", ".cache/otherapp/logs", {"main.log"}},
    // The desktop's trash, with the info file freedesktop.org's Trash standard keeps for each file.
    {"the desktop's Trash", ".local/share/Trash", {"files/old-report.pdf", "info/old-report.pdf.trashinfo"}, true},
};

// Android: an AVD and a system image no AVD uses, in the SDK's default place on Linux.
void writeAndroid(const fs::path& home)
{
    writeSome(home / "Android/Sdk/system-images/android-34/google_apis/x86_64/system.img");
    writeSome(home / "Android/Sdk/system-images/android-34/google_apis/x86_64/source.properties",
              "Pkg.Revision=1\nAndroidVersion.ApiLevel=34\n");
    writeSome(home / ".android/avd/Pixel_7.avd/userdata-qemu.img");
    writeSome(home / ".android/avd/Pixel_7.avd/config.ini",
              "image.sysdir.1=system-images/android-33/google_apis/x86_64/\n");
    writeSome(home / ".android/avd/Pixel_7.ini", "path=" + (home / ".android/avd/Pixel_7.avd").native() + "\n");
}

// An Ollama model: its manifest names the blob by digest.
void writeOllama(const fs::path& models)
{
    const std::string digest = std::string(64, 'a');
    writeSome(models / ("blobs/sha256-" + digest));
    writeSome(models / "manifests/registry.ollama.ai/library/tiny/latest",
              R"({"schemaVersion": 2, "layers": [{"mediaType": "application/vnd.ollama.image.model", "digest": "sha256:)" +
                  digest + R"(", "size": 40960}]})");
}

void expectEachFound(const ScanReport& report, const std::vector<std::pair<std::string, fs::path>>& places,
                     const std::map<std::string, bool>& shownOnly = {})
{
    ASSERT_FALSE(report.wasInterrupted);
    for (const auto& [tool, place] : places) {
        const auto shown = shownOnly.find(tool);
        EXPECT_EQ(checkFound(report, place, shown != shownOnly.end() && shown->second), "") << tool;
    }
    for (const auto& twice : offeredTwice(report))
        ADD_FAILURE() << "offered twice: " << twice;
}

} // namespace

TEST(LinuxToolPlacesInAHome, EveryToolsDefaultPlaceIsFoundOnceWithItsSize)
{
    TempDir home;
    std::vector<std::pair<std::string, fs::path>> places;
    std::map<std::string, bool> shownOnly;
    for (const Place& row : homePlaces) {
        for (const auto& file : row.files)
            writeSome(home / row.place / file);
        places.emplace_back(row.tool, home / row.place);
        shownOnly[row.tool] = row.shownOnly;
    }
    writeSome(home / ".mozilla/firefox/x1y2z3.default-release/prefs.js", "user_pref(\"a\", 1);\n");
    writeSome(home / ".mozilla/firefox/profiles.ini",
              "[Profile0]\nName=default-release\nIsRelative=1\nPath=x1y2z3.default-release\n");
    writeAndroid(home.path());
    places.emplace_back("Android system image", home / "Android/Sdk/system-images/android-34/google_apis/x86_64");
    places.emplace_back("Android virtual device", home / ".android/avd/Pixel_7.avd");
    writeOllama(home / ".ollama/models");
    places.emplace_back("Ollama", home / (".ollama/models/blobs/sha256-" + std::string(64, 'a')));

    // The Mac's places of the IDEs' logs and of Cursor's updater cache mean nothing here.
    const fs::path macPlaces[] = {home / "Library/Logs/JetBrains/IntelliJIdea2024.1",
                                  home / "Library/Logs/Google/AndroidStudio2024.1",
                                  home / "Library/Caches/com.todesktop.230313mzl4w4u92"};
    for (const fs::path& place : macPlaces)
        writeSome(place / "idea.log");

    const ScanReport report = scanWithLayout(home.path(), PlatformLayout::forLinux(home.path()));
    expectEachFound(report, places, shownOnly);
    for (const fs::path& place : macPlaces)
        for (const ScanItem* item : itemsCovering(report, place, true))
            ADD_FAILURE() << place << " is shown by " << describe(*item);
}

// Where the user moved a tool's folder by its own documented setting, the scan looks there.
TEST(LinuxToolPlacesInAHome, EveryToolsOwnSettingIsFollowed)
{
    TempDir root;
    const fs::path home = root.makeDir("home");
    PlatformLayout::Environment environment;
    std::vector<std::pair<std::string, fs::path>> places;
    const auto setting = [&](const std::string& variable) {
        const fs::path folder = root / "elsewhere" / variable;
        environment[variable] = folder.native();
        return folder;
    };
    const std::pair<std::string, std::string> moved[] = {
        {"GRADLE_USER_HOME", "caches/modules-2/files-2.1/a.jar"},
        {"UV_CACHE_DIR", "wheels-v1/pypi/idna.whl"},
        {"CARGO_HOME", "registry/cache/index.crates.io-6f17d22bba15001f/serde-1.0.197.crate"},
        {"HOMEBREW_CACHE", "downloads/abc--jq.bottle.tar.gz"},
        {"BUN_INSTALL_CACHE_DIR", "left-pad@1.3.0@@@1/index.js"},
        {"HF_HOME", "hub/models--acme--tiny/blobs/7d3a9c"},
    };
    // The folder each setting names holds, as its tool's documentation gives it, the place.
    const std::map<std::string, std::string> placeInside = {
        {"GRADLE_USER_HOME", "caches"}, {"UV_CACHE_DIR", ""}, {"CARGO_HOME", "registry"},
        {"HOMEBREW_CACHE", ""}, {"BUN_INSTALL_CACHE_DIR", ""}, {"HF_HOME", "hub/models--acme--tiny"},
    };
    for (const auto& [variable, file] : moved) {
        const fs::path folder = setting(variable);
        writeSome(folder / file);
        const std::string inside = placeInside.at(variable);
        places.emplace_back(variable, inside.empty() ? folder : folder / inside);
    }
    const fs::path ollama = setting("OLLAMA_MODELS");
    writeOllama(ollama);
    places.emplace_back("OLLAMA_MODELS", ollama / ("blobs/sha256-" + std::string(64, 'a')));

    expectEachFound(scanWithLayout(home, PlatformLayout::forLinux(home, "/", environment)), places);
}

// Where the user set the base folders, the scan looks in them and not in the home's defaults.
TEST(LinuxToolPlacesInAHome, TheBaseFoldersTheUserSetAreFollowed)
{
    TempDir root;
    const fs::path home = root.makeDir("home");
    const fs::path cache = root / "xdg/cache", state = root / "xdg/state", data = root / "xdg/data",
                   config = root / "xdg/config";
    for (const fs::path& folder : {cache, state, data, config})
        fs::create_directories(folder);
    const PlatformLayout layout = PlatformLayout::forLinux(
        home, "/",
        {{"XDG_CACHE_HOME", cache.native()}, {"XDG_STATE_HOME", state.native()}, {"XDG_DATA_HOME", data.native()},
         {"XDG_CONFIG_HOME", config.native()}});
    const std::pair<std::string, fs::path> places[] = {
        {"an app", cache / "someapp"},
        {"uv", cache / "uv"},
        {"Google Chrome", cache / "google-chrome"},
        {"an app's state logs", state / "someapp/logs"},
        // The editors' and Claude Desktop's data in the configuration folder, the IDEs' in the cache folder.
        {"VS Code", config / "Code/CachedData"},
        {"Cursor", config / "Cursor/Code Cache"},
        {"Claude Desktop", config / "Claude/GPUCache"},
        {"JetBrains", cache / "JetBrains/IntelliJIdea2024.1"},
        {"Android Studio", cache / "Google/AndroidStudio2024.1"},
    };
    for (const auto& [tool, place] : places)
        writeSome(place / "Default/data_1");
    writeSome(data / "Trash/files/old.txt");
    writeSome(data / "Trash/info/old.txt.trashinfo", "[Trash Info]\nPath=/tmp/old.txt\n");
    const ScanReport report = scanWithLayout(home, layout);
    expectEachFound(report, {std::begin(places), std::end(places)});
    EXPECT_EQ(checkFound(report, data / "Trash", true), "");
}
