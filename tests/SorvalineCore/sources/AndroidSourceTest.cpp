/*
 * Builds small Android homes in a temporary folder and checks which emulator devices and system
 * images AndroidSource offers, and which it locks. A device is an .ini registration beside an .avd
 * folder, and the image paths in that folder's config.ini tie it to system images. An image is
 * locked when a device names it, and also when a device's settings cannot be read, since its use
 * is then unknown. Other tests call the ini parser, the device folder lookup and the small file
 * reader directly.
 */
#include "EverydayFixtures.h"

#include "sources/AndroidAVDs.h"
#include "sources/AndroidImages.h"
#include "sources/AndroidSource.h"
#include "sources/SmallTextFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

using namespace sorvaline;
using namespace sorvaline::test;
namespace fs = std::filesystem;

namespace {

const fs::path avd = ".android/avd";
const fs::path images = "Library/Android/sdk/system-images";
// Expected wherever a device's settings leave open which image it uses; the image is then held
// back rather than offered.
const QString imageSettingsText = "A device's settings could not be read, so this image is not offered.";

// A device registered the way the emulator writes it, using the given image folder.
void addDevice(const TempDir& home, const std::string& name, const std::string& sysdir)
{
    // Gives the folder twice, absolute as path and relative to .android as path.rel.
    home.writeFile(avd / (name + ".ini"), "avd.ini.encoding=UTF-8\npath=" + (home / avd / (name + ".avd")).string() +
                                              "\npath.rel=avd/" + name + ".avd\ntarget=android-34\n");
    // This file has CRLF line ends while the registration above has LF, so both go through the
    // parser. An empty sysdir still writes the key, with nothing after the equals sign.
    home.writeFile(avd / (name + ".avd") / "config.ini", "hw.lcd.density=420\r\nimage.sysdir.1=" + sysdir + "\r\n");
}

std::vector<QString> lockReasons(const std::vector<ScanItem>& items)
{
    std::vector<QString> out;
    // An item without a lock gives "-", so positions in the list match those of the items.
    for (const ScanItem& item : items)
        out.push_back(item.lockReason.value_or("-"));
    return out;
}

} // namespace

TEST(AndroidAVDs, ParseIniRules)
{
    // Only the first equals sign splits a line, so path keeps "/a/b = c" with the outer blanks
    // gone. A lone \r and U+2028 end a line as \r\n does. Comments and lines without a key or an
    // equals sign are dropped, an empty value is kept, and of two equal keys the last wins.
    const AndroidAVDs::IniValues values = AndroidAVDs::parseIni(
        "  path =  /a/b = c  \r\n# comment=1\r\n=nokey\r\nnoequals\r\nempty=\r\nkey=first\rkey=second\n"
        "\v\fpath.rel=avd/x.avd\u2028last=1");
    const AndroidAVDs::IniValues expected{{"path", "/a/b = c"},       {"empty", ""},  {"key", "second"},
                                          {"path.rel", "avd/x.avd"}, {"last", "1"}};
    EXPECT_EQ(values, expected);
    EXPECT_EQ(AndroidAVDs::parseIni("a=1\r\nb=2\r\n"), AndroidAVDs::parseIni("a=1\nb=2\n"));
}

TEST(AndroidAVDs, EntriesNeedARealFolderAndAPlainIni)
{
    TempDir home;
    home.writeFile(avd / "Pixel.avd/disk.img", std::string(10000, 'x'));
    home.writeFile(avd / "Pixel.ini", "path.rel=avd/Pixel.avd\n");
    home.makeDir(avd / "OnlyFolder.avd");
    home.writeFile(avd / "OnlyIni.ini", "x");
    home.writeFile(avd / ".Hidden.ini", "x");
    home.writeFile(avd / "notes.txt", "x");
    // The link leads to a real folder, so Linked differs from Pixel only in being reached through
    // a link.
    fs::create_directory_symlink(home.makeDir("elsewhere/Linked.avd"), home / avd / "Linked.avd");
    home.writeFile(avd / "Linked.ini", "x");

    const AndroidAVDs::Entries found = AndroidAVDs::entries(home.path());
    // A registration alone is enough for an entry, so four are found, though the scan below offers
    // only Pixel, which has both a real folder and an ini.
    ASSERT_EQ(found.entries.size(), 4u);
    EXPECT_EQ(found.entries[0].name, "Linked");
    // A link is not accepted as the device's directory, but namedDirectory still gives the path
    // where the folder would be.
    EXPECT_EQ(found.entries[0].directory, std::nullopt);
    EXPECT_EQ(found.entries[0].namedDirectory, home / avd / "Linked.avd");

    auto processes = std::make_shared<FakeProcessInspector>();
    const ScanResult result = AndroidSource().scan(contextFor(home.path(), processes));
    ASSERT_EQ(result.items.size(), 1u);
    const ScanItem& pixel = result.items[0];
    EXPECT_EQ(pixel.id, "android.avd.Pixel");
    EXPECT_EQ(pixel.title, "Android emulator Pixel");
    EXPECT_EQ(pixel.urls, (std::vector<fs::path>{home / avd / "Pixel.avd", home / avd / "Pixel.ini"}));
    struct stat a {}, b {};
    ::stat((home / avd / "Pixel.avd/disk.img").c_str(), &a);
    ::stat((home / avd / "Pixel.ini").c_str(), &b);
    // The size is space taken on disk, not file length: st_blocks counts units of 512 bytes. The
    // registration is added because the item covers it along with the folder.
    EXPECT_EQ(pixel.size, (a.st_blocks + b.st_blocks) * 512);
    EXPECT_EQ(pixel.safety, SafetyLevel::yellow);
    EXPECT_FALSE(result.partial);
}

TEST(AndroidAVDs, LockFilesAndTheRunningEmulator)
{
    TempDir home;
    home.makeDir(avd / "Multi.avd");
    home.writeFile(avd / "Multi.avd/multiinstance.lock");
    home.writeFile(avd / "Multi.ini");
    home.makeDir(avd / "Hidden.avd");
    home.writeFile(avd / "Hidden.avd/.hardware-qemu.ini.lock");
    home.writeFile(avd / "Hidden.ini");
    ScanResult result = AndroidSource().scan(contextFor(home.path()));
    // Items come in name order, so the locked one is Hidden. Its hidden .lock file counts, while
    // multiinstance.lock in Multi does not.
    EXPECT_EQ(lockReasons(result.items),
              (std::vector<QString>{"This device has a lock file, so an emulator may still use it. Close the emulator and scan again.",
                                    "-"}));

    auto processes = std::make_shared<FakeProcessInspector>();
    // The running emulator locks both devices, Multi included, and its reason takes the place of
    // the lock file's for Hidden.
    processes->setProcessTable({{41, "/home/u/Android/Sdk/emulator/qemu/linux-x86_64/qemu-system-x86_64"}});
    result = AndroidSource().scan(contextFor(home.path(), processes));
    for (const ScanItem& item : result.items)
        EXPECT_EQ(item.lockReason, "Android Emulator is running. Close it to clean this up.");
}

TEST(AndroidAVDs, DeviceFoldersFromPathPathRelAndName)
{
    TempDir home;
    const fs::path folder = home.makeDir(avd / "Pixel.avd");
    // The absolute path with its trailing slash, the relative path and the device's name all lead
    // to the same folder, which must be listed once.
    home.writeFile(avd / "Pixel.ini", "path=" + folder.string() + "/\r\npath.rel=avd/Pixel.avd\r\n");
    AndroidAVDs::Entries found = AndroidAVDs::entries(home.path());
    AndroidAVDs::DeviceFolders folders = AndroidAVDs::deviceFolders(found.entries.at(0), home.path(), {home / "Volumes"});
    EXPECT_EQ(folders.folders.size(), 1u);
    EXPECT_FALSE(folders.missingDisk);
    EXPECT_FALSE(folders.unreadableRegistration);

    // Now path points below the volumes folder, where nothing exists, so the device may lie on a
    // disk that is not attached. The folder beside the ini is still given. The entry from before
    // is reused, as deviceFolders reads the registration anew.
    home.writeFile(avd / "Pixel.ini", "path=" + (home / "Volumes/External/Pixel.avd").string() + "\n");
    folders = AndroidAVDs::deviceFolders(found.entries.at(0), home.path(), {home / "Volumes"});
    EXPECT_TRUE(folders.missingDisk);
    EXPECT_EQ(folders.folders, std::vector<fs::path>{folder});
    EXPECT_TRUE(AndroidAVDs::pointsToVolumes(home / "Volumes/x", {home / "Volumes"}));
    // Whole path components are compared, so VolumesX is not taken for Volumes.
    EXPECT_FALSE(AndroidAVDs::pointsToVolumes(home / "VolumesX/x", {home / "Volumes"}));
}

// A path with a NUL would end there, naming another folder than the file does: it names none.
TEST(AndroidAVDs, APathWithANulNamesNoDeviceFolder)
{
    TempDir home;
    const fs::path elsewhere = home.makeDir("elsewhere/Pixel.avd");
    const std::string nul(1, '\0');
    // The NUL sits in the middle, at the end and in a relative path. Cut off there, all three
    // values would name the existing folder elsewhere/Pixel.avd.
    for (const std::string& value : {elsewhere.string() + nul + "/gone", elsewhere.string() + nul,
                                     "../elsewhere/Pixel.avd" + nul + "x"}) {
        home.writeFile(avd / "Pixel.ini", "path=" + value + "\npath.rel=" + value + "\n");
        const AndroidAVDs::Entries found = AndroidAVDs::entries(home.path());
        ASSERT_EQ(found.entries.size(), 1u);
        EXPECT_EQ(AndroidAVDs::deviceFolders(found.entries.at(0), home.path(), {}).folders, std::vector<fs::path>{});
    }
    // The same path without a NUL is accepted, so the empty lists above are due to the NUL and not
    // to the folder lying outside the device folder.
    home.writeFile(avd / "Pixel.ini", "path=" + elsewhere.string() + "\n");
    const AndroidAVDs::Entries found = AndroidAVDs::entries(home.path());
    EXPECT_EQ(AndroidAVDs::deviceFolders(found.entries.at(0), home.path(), {}).folders, std::vector<fs::path>{elsewhere});
}

TEST(SmallTextFile, OnlySmallRegularFilesAreRead)
{
    TempDir dir;
    EXPECT_EQ(readSmallTextFile(dir.writeFile("a.ini", "k=v\n")), "k=v\n");
    const fs::path pipe = dir / "pipe.ini";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(readSmallTextFile(pipe), std::nullopt); // returns at once instead of waiting for a writer
    EXPECT_EQ(readSmallTextFile(dir.makeDir("folder.ini")), std::nullopt);
    // The limit is inclusive: one byte more gives nothing, while a file of exactly that size is
    // read.
    EXPECT_EQ(readSmallTextFile(dir.writeFile("big.ini", std::string(smallTextFileLimit + 1, 'x'))), std::nullopt);
    EXPECT_TRUE(readSmallTextFile(dir.writeFile("limit.ini", std::string(smallTextFileLimit, 'x'))).has_value());
    // These two bytes never occur in UTF-8, so the content cannot be decoded as text.
    EXPECT_EQ(readSmallTextFile(dir.writeFile("bad.ini", "\xff\xfe")), std::nullopt);
    EXPECT_EQ(readSmallTextFile(dir / "missing.ini"), std::nullopt);
}

TEST(AndroidImages, APipeAsRegistrationOrConfigIsUnreadableSettings)
{
    TempDir home;
    home.makeDir(images / "android-34/google_apis/arm64-v8a");
    home.makeDir(avd / "Piped.avd");
    // The pipe exists under the right name but is no regular file, so the registration is present
    // and yet unreadable.
    ASSERT_EQ(::mkfifo((home / avd / "Piped.ini").c_str(), 0600), 0);
    ScanResult result = AndroidSource().scan(contextFor(home.path()));
    // The device itself is still offered: its registration is moved, never read, for that.
    EXPECT_EQ(lockReasons(result.items), (std::vector<QString>{"-", imageSettingsText}));
    EXPECT_TRUE(result.partial);
    EXPECT_EQ(result.errors, std::vector<QString>{"Some folders could not be read."});

    fs::remove(home / avd / "Piped.ini");
    home.writeFile(avd / "Piped.ini", "path.rel=avd/Piped.avd\n");
    // The registration is readable this time and the device's config is the pipe; that has to lock
    // the image as well.
    ASSERT_EQ(::mkfifo((home / avd / "Piped.avd/config.ini").c_str(), 0600), 0);
    result = AndroidSource().scan(contextFor(home.path()));
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.items[1].lockReason, imageSettingsText);
}

TEST(AndroidImages, DeviceUseLocksOnlyTheImageItNames)
{
    TempDir home;
    const fs::path used = home.makeDir(images / "android-34/google_apis/arm64-v8a");
    // Its name begins with the whole name of the used image, so a plain comparison of leading text
    // would lock it too.
    home.makeDir(images / "android-34/google_apis/arm64-v8a-extra");
    home.makeDir(images / "android-34/google_apis/.hidden");
    home.writeFile(images / "android-34/google_apis/file", "x");
    fs::create_directory_symlink(used, home / images / "android-34/google_apis/link");
    addDevice(home, "Pixel", "system-images/android-34/google_apis/arm64-v8a/");
    // Alpha names a folder inside the image, which counts as using the image.
    addDevice(home, "Alpha", "system-images/android-34/google_apis/arm64-v8a/data");
    // Replaces the config written by addDevice. Pixel now names the image twice, relative to the
    // SDK and absolute, yet must appear once in the lock reason.
    home.writeFile(avd / "Pixel.avd/config.ini",
                   "image.sysdir.1=system-images/android-34/google_apis/arm64-v8a/\r\n"
                   "image.sysdir.2=" + used.string() + "\r\n");

    const ScanResult result = AndroidSource().scan(contextFor(home.path()));
    // The hidden folder, the plain file and the link beside the images do not become items.
    EXPECT_EQ(idsOf(result.items),
              (std::vector<QString>{"android.avd.Alpha", "android.avd.Pixel",
                                    "android.image.android-34/google_apis/arm64-v8a",
                                    "android.image.android-34/google_apis/arm64-v8a-extra"}));
    const ScanItem& image = result.items[2];
    EXPECT_EQ(image.lockReason, "The device Alpha, Pixel uses this image. Remove the device first to clean it up.");
    EXPECT_EQ(image.title, "Android system image android-34, google_apis, arm64-v8a");
    EXPECT_EQ(image.explanation.what, "The Android android-34 system image for arm64-v8a. Emulators created from it run on it.");
    EXPECT_EQ(result.items[3].safety, SafetyLevel::yellow);
    EXPECT_FALSE(result.partial);
    EXPECT_TRUE(result.errors.empty());
}

TEST(AndroidImages, MissingOrEmptyConfigLocksEveryImage)
{
    TempDir home;
    home.makeDir(images / "android-34/google_apis/x86_64");
    // The config names no image, so any image might be the one this device needs.
    addDevice(home, "Pixel", "");
    ScanResult result = AndroidSource().scan(contextFor(home.path()));
    EXPECT_EQ(findItem(result.items, "android.image.android-34/google_apis/x86_64")->lockReason, imageSettingsText);
    EXPECT_TRUE(result.partial);

    // A device whose registration names only folders that are gone, with no ".avd" folder: nothing locked.
    TempDir other;
    other.makeDir(images / "android-34/google_apis/x86_64");
    other.writeFile(avd / "Gone.ini", "path=/nonexistent/Gone.avd\n");
    result = AndroidSource().scan(contextFor(other.path()));
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].safety, SafetyLevel::yellow);
    EXPECT_FALSE(result.partial);
}

TEST(AndroidImages, AnImagePathWithANulIsUnreadableSettings)
{
    const std::string image = "system-images/android-34/google_apis/x86_64";
    // The lengths are given because a string built from a bare literal would end at the NUL. The
    // second one is 13 characters: the NUL and the 12 of "/../../other".
    for (const std::string& sysdir :
         {image + std::string("\0", 1), image + std::string("\0/../../other", 13), std::string("\0", 1) + image}) {
        TempDir home;
        home.makeDir(images / "android-34/google_apis/x86_64");
        addDevice(home, "Pixel", sysdir);
        // A path with a NUL is dropped whole, not shortened to the part before it. That leaves the
        // device with no known image, which is why the scan below locks this one.
        EXPECT_EQ(AndroidImages::configImagePaths({{"image.sysdir.1", QString::fromStdString(sysdir)}},
                                                  home / "Library/Android/sdk"),
                  std::vector<std::string>{});
        const ScanResult result = AndroidSource().scan(contextFor(home.path()));
        EXPECT_EQ(findItem(result.items, "android.image.android-34/google_apis/x86_64")->lockReason, imageSettingsText);
        EXPECT_TRUE(result.partial);
    }
}

TEST(AndroidSource, FailedDeviceListingLocksImagesAndNotesTwice)
{
    TempDir home;
    home.makeDir(avd);
    home.makeDir(images / "android-34/google_apis/x86_64");
    FaultPlan plan;
    plan.refuse(home / avd);
    // The refusal is tied to this object, so it has to stay alive during the scan.
    const auto scope = plan.install();
    const ScanResult result = AndroidSource().scan(contextFor(home.path()));
    EXPECT_EQ(lockReasons(result.items), std::vector<QString>{imageSettingsText});
    EXPECT_TRUE(result.partial);
    // One refused folder leaves two equal notes, and they are not merged.
    EXPECT_EQ(result.errors, (std::vector<QString>{"Some folders could not be read.", "Some folders could not be read."}));
}

TEST(AndroidSource, EmptyHomeAsksNothing)
{
    TempDir home;
    auto processes = std::make_shared<FakeProcessInspector>();
    EXPECT_EQ(AndroidSource().scan(contextFor(home.path(), processes)), ScanResult::empty());
    // With no devices or images found, the source returns without asking for the running
    // processes.
    EXPECT_EQ(processes->count(FakeProcessInspector::Question::processPaths), 0);
}

TEST(AndroidAVDs, UnlistableDeviceFolderIsLockedAsInUse)
{
    TempDir home;
    home.makeDir(avd / "Pixel.avd");
    home.writeFile(avd / "Pixel.ini", "path.rel=avd/Pixel.avd\n");
    FaultPlan plan;
    // The folder exists but cannot be listed, so a lock file in it cannot be ruled out. The device
    // gets the same reason as if one had been found.
    plan.refuse(home / avd / "Pixel.avd");
    const auto scope = plan.install();
    const ScanResult result = AndroidSource().scan(contextFor(home.path()));
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].lockReason,
              "This device has a lock file, so an emulator may still use it. Close the emulator and scan again.");
    EXPECT_TRUE(result.partial);
}
