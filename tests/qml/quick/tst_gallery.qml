import QtQuick
import QtTest
import Sorvaline

// Screenshots of every component in light and dark, saved into the build folder for the eye.
Item {
    id: root
    width: 720
    height: 900

    TestCase {
        id: test
        name: "Gallery"
        when: windowShown
        width: 720
        height: 900

        Component { id: galleryComponent; Gallery {} }
        Screenshot { id: shot }

        function cleanup() {
            Appearance.schemeOverride = Appearance.FollowDesktop
        }

        function test_screenshots_data() {
            return [{ tag: "light", scheme: Appearance.Light }, { tag: "dark", scheme: Appearance.Dark }]
        }

        function test_screenshots(data) {
            Appearance.schemeOverride = data.scheme
            const gallery = createTemporaryObject(galleryComponent, root)
            verify(gallery)
            compare(Appearance.dark, data.tag === "dark")
            wait(50)
            verify(shot.save(gallery, "gallery-" + data.tag))
            tryVerify(() => shot.saved, 3000)
            // The page colour follows the scheme.
            compare(String(gallery.color), data.tag === "dark" ? "#0a0a0a" : "#f5f5f5")
        }

    }
}
