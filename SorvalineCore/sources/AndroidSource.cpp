#include "sources/AndroidSource.h"

#include "sources/AndroidAVDs.h"
#include "sources/AndroidImages.h"
#include "system/ToolPlace.h"

namespace sorvaline {

using namespace Qt::StringLiterals;

const AgentApp& AndroidSource::emulatorApp()
{
    static const AgentApp app{u"Android Emulator"_s, {u"/emulator/qemu/"_s, u"/emulator/emulator"_s}, {}};
    return app;
}

ScanResult AndroidSource::scan(const ScanContext& context) const
{
    // The first place of each whose folder can be trusted, where the layout's Android tools keep them.
    const auto folderOf = [&](const QString& key, const QString& catalogued) -> std::optional<std::filesystem::path> {
        for (const ToolPlace& place : context.layout.places(key, catalogued, context.home))
            if (isTrustedAnchor(place.anchor, context.home) && holdsOnlyItsToolsData(place, place.folder(), context.home))
                return place.folder();
        return std::nullopt;
    };
    const auto avd = folderOf(u"android.avd"_s, u".android/avd"_s);
    const auto sdkFolder = folderOf(u"android.sdk"_s, u"Library/Android/sdk"_s);
    const AndroidAVDs::Entries entries = avd ? AndroidAVDs::entriesIn(*avd) : AndroidAVDs::Entries{};
    // With no SDK folder, relative image paths lead nowhere.
    const std::filesystem::path sdk = sdkFolder.value_or(std::filesystem::path());
    const AndroidImages::DeviceUsage usage = AndroidImages::deviceUsage(
        entries, avd ? avd->parent_path() : context.home / ".android", sdk, context.layout.volumeMountFolders);
    // One activity for devices and images, so the process list is read at most once per scan.
    AppActivity emulator(emulatorApp(), context.processes);
    const ScanResult devices = AndroidAVDs::items(entries, emulator, context);
    const ScanResult images = sdkFolder ? AndroidImages::items(*sdkFolder, usage, emulator, context) : ScanResult::empty();
    return ScanResult::merged({devices, images});
}

} // namespace sorvaline
