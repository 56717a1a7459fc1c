#include "sources/AndroidSource.h"

#include "sources/AndroidAVDs.h"
#include "sources/AndroidImages.h"

namespace sorvaline {

using namespace Qt::StringLiterals;

const AgentApp& AndroidSource::emulatorApp()
{
    static const AgentApp app{u"Android Emulator"_s, {u"/emulator/qemu/"_s, u"/emulator/emulator"_s}, {}};
    return app;
}

ScanResult AndroidSource::scan(const ScanContext& context) const
{
    const AndroidAVDs::Entries entries = AndroidAVDs::entries(context.home);
    const std::filesystem::path sdk = context.home / "Library/Android/sdk";
    const AndroidImages::DeviceUsage usage =
        AndroidImages::deviceUsage(entries, context.home, sdk, context.layout.volumeMountFolders);
    // One activity for devices and images, so the process list is read at most once per scan.
    AppActivity emulator(emulatorApp(), context.processes);
    const ScanResult devices = AndroidAVDs::items(entries, emulator, context);
    const ScanResult images = AndroidImages::items(context.home, usage, emulator, context);
    return ScanResult::merged({devices, images});
}

} // namespace sorvaline
