/*
 * Gives a scan source one include for the wording of its items: the builders declared here plus
 * the shared notes from the two headers below. Functions without parameters return a fixed
 * sentence; the others set names, dates or sizes into one. Names are taken as they come, with
 * buildOutputWhat alone handling an empty one, so callers should pass text that is ready to
 * display. Each result is a QString returned by value, which the caller can keep.
 */
#pragma once
// Catalogue texts of the developer-tool scan sources: Android, build output and installed
// packages, package caches, Docker and OrbStack, Xcode and its simulators. The notes that all
// sources share are in CopyActions.h and CopyAgentSources.h, included here.
#include "texts/CopyActions.h"
#include "texts/CopyAgentSources.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace sorvaline::Copy {

// Android
QString androidEmulatorTitle(const QString& device);
QString androidDeviceWhat(const QString& device);
QString emulatorCannotStartDevice();
QString restoreQuarantineCreateNew();
QString deviceLockFileEmulator();
// All three parameters have the same type, so the compiler does not notice swapped arguments; keep
// the order API level, tag, ABI.
QString androidImageTitle(const QString& apiLevel, const QString& tag, const QString& abi);
QString androidImageWhat(const QString& apiLevel, const QString& abi);
QString devicesUseImageCannot();
QString androidStudioDeviceManager();
QString deviceUsesImageRemove(const QString& device);
QString deviceSettingsCouldNot();

// Build output and installed packages
QString itemInPlaceTitle(const QString& folder, const QString& project);
// Pass std::nullopt or an empty string when the kind of build is unknown; both select the general
// wording.
QString buildOutputWhat(const std::optional<QString>& kindName, const QString& project);
QString packagesNpmPnpmYarn();
QString projectNotBuildRun();
QString runningCodingAgentEditor();
QString couldNotCheckWhetherRunning();
QString gitNotReportFolders();

// Package caches
QString npmCache();
QString packageDownloadsNpmKeeps();
QString pnpmStore();
QString singleStorePackagesPnpm();
QString projectsLinkFilesDeleting();
QString yarnCache();
QString packageDownloadsYarnKeeps();
QString pipCache();
QString downloadsBuiltWheelsPip();
QString homebrewDownloads();
QString downloadsHomebrewKeepsInstalling();
QString cocoaPodsCache();
QString sourceCodeSpecsCocoaPods();
QString swiftPackageCache();
QString repositoryCopiesSwiftPackage();
QString gradleCaches();
QString dependenciesTransformedFilesGradle();
QString cargoRegistry();
QString crateDownloadsCrateIndex();
QString bunCache();
QString packageDownloadsBunKeeps();
QString uvCache();
QString packageDownloadsBuiltWheels();
QString condaPackageCacheTitle(const QString& installation);
QString packageArchivesUnpackedPackages();
QString environmentsLinkFilesDeleting();
QString goModuleCache();
QString sourceCodeGoModules();
QString goBuildCache();
QString compiledPackagesGoKeeps();
QString mavenRepository();
QString librariesPluginsMavenDownloaded();
QString artifactsInstalledLocallyMvn();
// The tool name becomes the first word of the sentence, so pass it as users know it. Use this for
// downloaded files and buildsFilesNeedsNext for files built on the Mac.
QString downloadsFilesNeedsNext(const QString& tool);
QString buildsFilesNeedsNext(const QString& tool);

// Docker
QString dockerImageTitlePrefix(const QString& image);
QString dockerImageWhat(const QString& image);
QString dockerImageRmDeletes();
QString dockerPullsDockerPull();
QString containersUseImageRemove();
// This one is about images; dockerNotReportContainersUse is its counterpart for volumes. The names
// are easy to mix up, and neither takes an argument that would reveal it.
QString dockerNotReportContainers();
QString dockerNotReportTags();
QString dockerVolumeTitlePrefix(const QString& volume);
QString dockerVolumeWhat(const QString& volume);
QString dockerVolumeRmDeletes();
QString dataVolumeNotCome();
QString containersUseVolumeRemove();
QString dockerNotReportContainersUse();
QString dockerListedNotOffered();
QString dockerBuildCache();
QString layersDockerSavedEarlier();
QString dockerBuilderPruneForce();
QString dockerRebuildsLayersNext();
QString dockerDiskUsageReport();
// An engine that answered an earlier scan and no longer does.
QString dockerStoppedAnswering();
QString dockerReportedSizeCould();

// OrbStack
QString orbStackData();
QString orbStackContainersImagesLive();
QString removingFolderRemovesEvery();

// Xcode
QString xcodeBuildDataTitle(const QString& project);
QString buildProductsIndexesLogs();
QString xcodeBuildsIndexesProject();
QString xcodeArchivesTitle(const QString& day);
QString appArchivesXcodeCreated();
QString xcodeOrganizerNoLonger();
QString xcodeModuleCache();
QString compiledModulesXcodeShares();
QString xcodeSDKCache();
QString fileInformationXcodeKeeps();
QString xcodePreviews();
QString buildsDataXcodeKeeps();
// The platform comes first and the version last, with the fixed words between them.
QString deviceSupportTitle(const QString& platform, const QString& systemVersion);
QString debugFilesXcodeCopied();
QString xcodeCopiesNextTime();
QString xcodeFilesOpenFolder();

// Simulators
QString contentsOfTitle(const QString& device, const QString& runtime);
// The simulator builders that take both names expect the device first and the runtime second.
// Swapped arguments compile and give a wrong title.
QString simulatorTitle(const QString& device, const QString& runtime);
QString simulatorWhat(const QString& device, const QString& runtime);
// Choose by the way the simulator is removed: this text for an erase in place,
// deviceFolderMovesQuarantine for a move that can be undone.
QString simctlEraseDeletesApps();
QString installRunAppsSimulator();
QString deviceFolderMovesQuarantine();
QString simulatorQuarantineNote();
QString simulatorRunningShutDown();
QString simulatorRuntimeTitle(const QString& runtime);
QString simulatorRuntimeWhat(const QString& runtime);
QString simctlRuntimeDeleteDeletes(const QString& runtime);
// Takes the plain number of bytes and formats it itself, so callers must not scale it to MB or GB
// beforehand.
QString xcodeDownloadsNeededDownload(qint64 bytes);
QString simulatorsUseRuntimeRemove();
QString simulatorListCouldNot();
QString xcodeCouldNotList();
QString xcodeCouldNotListSimulator();

} // namespace sorvaline::Copy
