/*
 * Supplies the wording that developer-tool scan items show: what the data is, what happens once it
 * is gone, how it comes back, and why an item is locked or left out. Each function hands a literal
 * to detail::text or prefixedTitle, and arguments in braces stand in the same order as the %@
 * placeholders they fill. Nothing here looks at a tool, a folder or a lock, so the caller has to
 * pick the sentence that is true for the item. The functions keep no state of their own and can be
 * called in any order.
 */
#include "texts/CopyDeveloperSources.h"

#include "texts/CopyText.h"

namespace sorvaline::Copy {

using namespace Qt::StringLiterals;
using detail::text;

// Android

QString androidEmulatorTitle(const QString& device) { return text(u"Android emulator %@"_s, {device}); }
QString androidDeviceWhat(const QString& device) { return text(u"The Android virtual device %@: its disk images and saved snapshots."_s, {device}); }
// Speaks of restoring, so it fits only a removal that goes through quarantine. The Docker and
// simctl sentences below say the opposite, that the deletion is direct.
QString emulatorCannotStartDevice() { return text(u"The emulator cannot start this device. Apps and data stored on it are gone until you restore it."_s); }
// The two ways back are not equal: restoring returns the apps and data, while a new device starts
// empty.
QString restoreQuarantineCreateNew() { return text(u"Restore it from quarantine, or create a new device in Android Studio's Device Manager."_s); }
// A lock file can outlive the emulator that created it, so the text says "may" and asks for a new
// scan instead of stating that the device is in use.
QString deviceLockFileEmulator() { return text(u"This device has a lock file, so an emulator may still use it. Close the emulator and scan again."_s); }
// With "API 34", "google_apis" and "arm64-v8a" this reads "Android system image API 34,
// google_apis, arm64-v8a".
QString androidImageTitle(const QString& apiLevel, const QString& tag, const QString& abi) { return text(u"Android system image %@, %@, %@"_s, {apiLevel, tag, abi}); }
// Leaves out the tag, so two images that differ only in their tag get the same sentence here and
// are told apart by androidImageTitle.
QString androidImageWhat(const QString& apiLevel, const QString& abi) { return text(u"The Android %@ system image for %@. Emulators created from it run on it."_s, {apiLevel, abi}); }
QString devicesUseImageCannot() { return text(u"Devices that use this image cannot start until it is downloaded again."_s); }
QString androidStudioDeviceManager() { return text(u"Android Studio's Device Manager or SDK Manager can download it again."_s); }
// Names the device because the order matters: with the image gone first, the device would remain
// but could not start.
QString deviceUsesImageRemove(const QString& device) { return text(u"The device %@ uses this image. Remove the device first to clean it up."_s, {device}); }
// The unreadable settings might point at this very image, so an unknown use counts as a use and
// the image is withheld.
QString deviceSettingsCouldNot() { return text(u"A device's settings could not be read, so this image is not offered."_s); }

// Build output and installed packages

QString itemInPlaceTitle(const QString& folder, const QString& project) { return text(u"%@ in %@"_s, {folder, project}); }
// Uses the specific sentence only when a kind is known; a missing kind and an empty one both give
// the general sentence. With "Rust" and "demo" the result is "Rust build output for demo. Rebuilt
// by the next build."; with std::nullopt it is "Build output for demo. Rebuilt by the next build."
QString buildOutputWhat(const std::optional<QString>& kindName, const QString& project)
{
    // The optional must be tested before it is dereferenced, since reading one without a value is
    // undefined behaviour. The second test keeps an empty name from producing a sentence that
    // starts with a space.
    if (kindName && !kindName->isEmpty())
        return text(u"%@ build output for %@. Rebuilt by the next build."_s, {*kindName, project});
    // A complete sentence of its own rather than a shared tail, because the capital letter and, in
    // a translation, the word order depend on whether a kind comes first.
    return text(u"Build output for %@. Rebuilt by the next build."_s, {project});
}
QString packagesNpmPnpmYarn() { return text(u"Packages that npm, pnpm or Yarn installed for this project."_s); }
QString projectNotBuildRun() { return text(u"The project does not build or run until you install its packages again, for example with npm install."_s); }
QString runningCodingAgentEditor() { return text(u"A running coding agent or editor is using this project. Close it to clean this up."_s); }
// For a check that failed, as opposed to the known use in runningCodingAgentEditor. The item is
// locked all the same, and only another scan can settle it.
QString couldNotCheckWhetherRunning() { return text(u"Could not check whether a running coding tool is using this project. Locked until the next scan."_s); }
// Git's ignore rules are the evidence that a folder holds generated files and not source, so
// without that answer the folders are left out.
QString gitNotReportFolders() { return text(u"Git did not report which folders some projects ignore, so their build output is not listed."_s); }

// Package caches

QString npmCache() { return text(u"npm cache"_s); }
QString packageDownloadsNpmKeeps() { return text(u"Package downloads that npm keeps so it does not fetch them again."_s); }
QString pnpmStore() { return text(u"pnpm store"_s); }
QString singleStorePackagesPnpm() { return text(u"The single store of packages that pnpm links into projects."_s); }
// Hard-linked data is freed only when its last link goes. If a 200 MB package is also linked into
// one project, deleting the store alone frees none of it; the 200 MB return once that project's
// node_modules is removed too.
QString projectsLinkFilesDeleting() { return text(u"Projects link to these files, so deleting the store frees less space until the node_modules folders of those projects are removed."_s); }
QString yarnCache() { return text(u"Yarn cache"_s); }
QString packageDownloadsYarnKeeps() { return text(u"Package downloads that Yarn keeps for installs."_s); }
QString pipCache() { return text(u"pip cache"_s); }
QString downloadsBuiltWheelsPip() { return text(u"Downloads and built wheels that pip keeps for Python packages."_s); }
QString homebrewDownloads() { return text(u"Homebrew downloads"_s); }
QString downloadsHomebrewKeepsInstalling() { return text(u"Downloads that Homebrew keeps from installing and upgrading packages."_s); }
QString cocoaPodsCache() { return text(u"CocoaPods cache"_s); }
QString sourceCodeSpecsCocoaPods() { return text(u"Source code and specs that CocoaPods keeps for pods."_s); }
QString swiftPackageCache() { return text(u"Swift package cache"_s); }
QString repositoryCopiesSwiftPackage() { return text(u"Repository copies that Swift Package Manager and Xcode keep for package dependencies."_s); }
QString gradleCaches() { return text(u"Gradle caches"_s); }
QString dependenciesTransformedFilesGradle() { return text(u"Dependencies and transformed files that Gradle keeps for projects."_s); }
QString cargoRegistry() { return text(u"Cargo registry"_s); }
QString crateDownloadsCrateIndex() { return text(u"Crate downloads and the crate index that Cargo keeps."_s); }
QString bunCache() { return text(u"Bun cache"_s); }
QString packageDownloadsBunKeeps() { return text(u"Package downloads that Bun keeps for installs."_s); }
QString uvCache() { return text(u"uv cache"_s); }
QString packageDownloadsBuiltWheels() { return text(u"Package downloads and built wheels that uv keeps for Python projects."_s); }
// The installation in brackets keeps items apart when several conda installations each have their
// own package cache.
QString condaPackageCacheTitle(const QString& installation) { return text(u"conda package cache (%@)"_s, {installation}); }
QString packageArchivesUnpackedPackages() { return text(u"Package archives and unpacked packages that conda keeps for environments."_s); }
// The same link effect as with the pnpm store: a file that an environment still links to keeps its
// disk space.
QString environmentsLinkFilesDeleting() { return text(u"Environments link to these files, so deleting the folder frees less space until those environments are removed."_s); }
QString goModuleCache() { return text(u"Go module cache"_s); }
// The read-only remark matters to code that removes the folder: entries of a directory without
// write permission cannot be deleted or moved out until that permission is given back.
QString sourceCodeGoModules() { return text(u"Source code of the Go modules that projects downloaded. Go keeps these files read-only."_s); }
QString goBuildCache() { return text(u"Go build cache"_s); }
QString compiledPackagesGoKeeps() { return text(u"Compiled packages that Go keeps to make builds faster."_s); }
QString mavenRepository() { return text(u"Maven repository"_s); }
QString librariesPluginsMavenDownloaded() { return text(u"Libraries and plugins that Maven downloaded for builds."_s); }
// mvn install writes a project's own artifacts into the same local repository as the downloads. No
// remote repository has to hold them, so the usual promise of a new download does not cover them.
QString artifactsInstalledLocallyMvn() { return text(u"Artifacts that you installed locally with mvn install are not downloaded again. Restore them from quarantine."_s); }
// For caches filled from the network. The tool name opens the sentence, so "npm" gives "npm
// downloads these files again when it needs them."
QString downloadsFilesNeedsNext(const QString& tool) { return text(u"%@ downloads these files again when it needs them. The next install or build takes longer."_s, {tool}); }
// For caches of locally built output: nothing is fetched again, so this one mentions only the next
// build and not the next install.
QString buildsFilesNeedsNext(const QString& tool) { return text(u"%@ builds these files again when it needs them. The next build takes longer."_s, {tool}); }

// Docker

QString dockerImageTitlePrefix(const QString& image) { return prefixedTitle(u"Docker image "_s, image); }
QString dockerImageWhat(const QString& image) { return text(u"The Docker image %@. Containers start from it."_s, {image}); }
// Docker removes the image through its own command, so there is nothing to restore from
// quarantine. Because shared layers stay, the space gained can be smaller than the size of the
// image.
QString dockerImageRmDeletes() { return text(u"docker image rm deletes this image directly, without quarantine. Layers shared with other images stay."_s); }
// Names both ways because an image that was built locally and never pushed cannot be pulled; it
// needs its Dockerfile.
QString dockerPullsDockerPull() { return text(u"Docker pulls it again with docker pull, or builds it again from its Dockerfile."_s); }
QString containersUseImageRemove() { return text(u"Containers use this image. Remove those containers first to make it available."_s); }
// Differs from containersUseImageRemove, where the use is known and the user can end it. Here the
// answer is missing, so there is no step to suggest and the image is only withheld.
QString dockerNotReportContainers() { return text(u"Docker did not report which containers use this image, so it is not offered."_s); }
QString dockerNotReportTags() { return text(u"Docker did not report the tags of this image, so it is not offered."_s); }
// The prefix, with its trailing space, and the volume name go to prefixedTitle as two arguments
// instead of through a %@ pattern.
QString dockerVolumeTitlePrefix(const QString& volume) { return prefixedTitle(u"Docker volume "_s, volume); }
QString dockerVolumeWhat(const QString& volume) { return text(u"The Docker volume %@: data that containers saved."_s, {volume}); }
QString dockerVolumeRmDeletes() { return text(u"docker volume rm deletes this volume and its data directly, without quarantine."_s); }
// A volume has no registry or Dockerfile behind it, so this takes the place of a sentence on how
// the data comes back.
QString dataVolumeNotCome() { return text(u"The data in the volume does not come back. A container that uses it starts with an empty volume."_s); }
QString containersUseVolumeRemove() { return text(u"Containers use this volume. Remove those containers first to make it available."_s); }
QString dockerNotReportContainersUse() { return text(u"Docker did not report which containers use this volume, so it is not offered."_s); }
// A repeated entry leaves it unclear which one describes the item, so the text reports it as
// withheld instead of relying on either.
QString dockerListedNotOffered() { return text(u"Docker listed this more than once, so it is not offered."_s); }
QString dockerBuildCache() { return text(u"Docker build cache"_s); }
QString layersDockerSavedEarlier() { return text(u"Layers Docker saved from earlier image builds that no build is using now."_s); }
// --all extends the prune beyond dangling cache, and --force skips the confirmation question. The
// text quotes the command word for word, so it has to change together with the command that is
// run.
QString dockerBuilderPruneForce() { return text(u"docker builder prune --all --force deletes this cache directly, without quarantine. Cache in use stays."_s); }
QString dockerRebuildsLayersNext() { return text(u"Docker rebuilds layers on the next build."_s); }
QString dockerDiskUsageReport() { return text(u"Docker's disk usage report could not be read."_s); }
QString dockerStoppedAnswering() { return text(u"Docker stopped answering, so its items are not listed."_s); }
// Says "some items", unlike dockerStoppedAnswering, which speaks for the whole Docker list.
QString dockerReportedSizeCould() { return text(u"Docker reported a size that could not be read, so some items are not listed."_s); }

// OrbStack

QString orbStackData() { return text(u"OrbStack data"_s); }
// One folder holds everything OrbStack has, so the text sends the user to OrbStack's settings,
// where space can be reclaimed without losing it all.
QString orbStackContainersImagesLive() { return text(u"All OrbStack containers and images live here. Reclaim space from OrbStack's own Storage settings."_s); }
QString removingFolderRemovesEvery() { return text(u"Removing this folder removes every OrbStack container and image."_s); }

// Xcode

QString xcodeBuildDataTitle(const QString& project) { return text(u"Xcode build data for %@"_s, {project}); }
QString buildProductsIndexesLogs() { return text(u"Build products, indexes and logs that Xcode keeps for one project."_s); }
QString xcodeBuildsIndexesProject() { return text(u"Xcode builds and indexes the project again the next time you open it. The first build takes longer."_s); }
// One item stands for a whole day, so removing it affects each archive of that day. The day
// arrives as finished text; no date is formatted here.
QString xcodeArchivesTitle(const QString& day) { return text(u"Xcode archives from %@"_s, {day}); }
QString appArchivesXcodeCreated() { return text(u"App archives that Xcode created with Product > Archive on one day, with their debug symbols."_s); }
// Debug symbols match only the exact build they were made with. Building the same source again
// does not replace them, which is why the loss is spelled out.
QString xcodeOrganizerNoLonger() { return text(u"Xcode Organizer no longer lists these archives. Crash reports from these builds are read with their symbols."_s); }
QString xcodeModuleCache() { return text(u"Xcode module cache"_s); }
QString compiledModulesXcodeShares() { return text(u"Compiled modules that Xcode shares between projects."_s); }
QString xcodeSDKCache() { return text(u"Xcode SDK cache"_s); }
QString fileInformationXcodeKeeps() { return text(u"File information that Xcode keeps about its SDKs to build faster."_s); }
QString xcodePreviews() { return text(u"Xcode previews"_s); }
QString buildsDataXcodeKeeps() { return text(u"Builds and data that Xcode keeps to show SwiftUI previews."_s); }
// With "iOS" and "17.5" this reads "iOS device support 17.5".
QString deviceSupportTitle(const QString& platform, const QString& systemVersion) { return text(u"%@ device support %@"_s, {platform, systemVersion}); }
QString debugFilesXcodeCopied() { return text(u"Debug files that Xcode copied from a connected device with this system version."_s); }
QString xcodeCopiesNextTime() { return text(u"Xcode copies them again the next time you connect a device with this version. This takes a few minutes."_s); }
QString xcodeFilesOpenFolder() { return text(u"Xcode has files open in this folder. Close the project in Xcode to clean this up."_s); }

// Simulators

QString contentsOfTitle(const QString& device, const QString& runtime) { return text(u"Contents of %@ (%@)"_s, {device, runtime}); }
// With "iPhone 15" and "iOS 17.5" this reads "iPhone 15 simulator (iOS 17.5)".
QString simulatorTitle(const QString& device, const QString& runtime) { return text(u"%@ simulator (%@)"_s, {device, runtime}); }
QString simulatorWhat(const QString& device, const QString& runtime) { return text(u"The %@ simulator (%@): its apps, data and settings."_s, {device, runtime}); }
// Goes with erasing, which empties the simulator but keeps the device. deviceFolderMovesQuarantine
// describes the other way, where the device itself goes away but can be restored.
QString simctlEraseDeletesApps() { return text(u"simctl erase deletes the apps and data on this simulator directly, without quarantine. The simulator stays in Xcode."_s); }
QString installRunAppsSimulator() { return text(u"Install and run your apps on the simulator again."_s); }
QString deviceFolderMovesQuarantine() { return text(u"The device folder moves to quarantine. Xcode does not list this simulator until you restore it or add a new one."_s); }
// Covers the time between the move and Xcode's next start, when its list is out of date and still
// offers a device whose folder is no longer in place.
QString simulatorQuarantineNote() { return text(u"Xcode keeps listing this simulator until it restarts. Don't open it while it's in quarantine."_s); }
QString simulatorRunningShutDown() { return text(u"This simulator is running. Shut it down to clean this up."_s); }
QString simulatorRuntimeTitle(const QString& runtime) { return text(u"%@ simulator runtime"_s, {runtime}); }
QString simulatorRuntimeWhat(const QString& runtime) { return text(u"The %@ simulator runtime image. Simulators with this version run on it."_s, {runtime}); }
// The runtime name goes into the second sentence because the effect reaches beyond the image:
// simulators, previews and test devices that depend on it stop working too.
QString simctlRuntimeDeleteDeletes(const QString& runtime)
{
    return text(u"simctl runtime delete deletes this image directly, without quarantine. %@ simulators, Xcode Previews and test devices that use it stop working until Xcode downloads it again."_s, {runtime});
}
// The size is turned into text first, so its placeholder is %@ and not the %lld used for plain
// numbers.
QString xcodeDownloadsNeededDownload(qint64 bytes) { return text(u"Xcode downloads it again when needed: a %@ download."_s, {formatBytes(bytes)}); }
QString simulatorsUseRuntimeRemove() { return text(u"Simulators use this runtime. Remove those simulators first to make it available."_s); }
// Without the list it is unknown whether a simulator needs the runtime, so it is withheld just as
// if one did.
QString simulatorListCouldNot() { return text(u"The simulator list could not be read, so this runtime is not offered."_s); }
QString xcodeCouldNotList() { return text(u"Xcode could not list the simulators."_s); }
QString xcodeCouldNotListSimulator() { return text(u"Xcode could not list the simulator runtimes."_s); }

} // namespace sorvaline::Copy
