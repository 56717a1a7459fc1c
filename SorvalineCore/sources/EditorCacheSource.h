#pragma once
// Scan source: Code editors' caches.
#include "scan/SourceBase.h"

#include <QStringList>

namespace sorvaline {

class EditorCacheSource final : public SourceBase {
public:
    EditorCacheSource() : EditorCacheSource(SourceID::editors, true) {}
    EditorCacheSource(SourceID id, bool requiresDeveloperMode) : SourceBase(id, requiresDeveloperMode) {}

    // The process path fragments of VS Code and VS Code Insiders, in variant order.
    static const QStringList& processSignatures()
    {
        static const QStringList signatures{
            QStringLiteral("/Visual Studio Code.app/"), QStringLiteral(".app/Contents/MacOS/Code Helper"),
            QStringLiteral("/Visual Studio Code - Insiders.app/"), QStringLiteral(".app/Contents/MacOS/Code - Insiders")};
        return signatures;
    }

    // Finds nothing yet.
    ScanResult scan(const ScanContext&) const override { return {}; }
};

} // namespace sorvaline
