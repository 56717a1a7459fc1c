#include "SymbolImageProvider.h"
#include "viewmodels/SymbolTable.h"
#include "services/WhatsNew.h"
#include "viewmodels/OnboardingPrompts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace sorvaline {
namespace {

// Symbol names in the QML: string literals on lines that set a property named symbol (a Symbol's
// own, a banner's, a chip's, the chips' kind tables).
std::set<QString> symbolNamesUsedInQml()
{
    static const QRegularExpression literal(QStringLiteral("\"([a-z0-9]+(?:\\.[a-z0-9]+)*)\""));
    static const QRegularExpression mentionsSymbol(QStringLiteral("\\bsymbol\\s*:"));
    std::set<QString> names;
    // Every section folder too: the pages live beside the shared components.
    QDirIterator files(QStringLiteral(SORVALINE_UI_SOURCE_DIR), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        QFile qml(file);
        if (!qml.open(QIODevice::ReadOnly))
            ADD_FAILURE() << "cannot read " << file.toStdString();
        for (const QString& line : QString::fromUtf8(qml.readAll()).split(u'\n')) {
            if (!line.contains(mentionsSymbol) || line.trimmed().startsWith(QLatin1String("//")))
                continue;
            for (const auto& match : literal.globalMatch(line))
                names.insert(match.captured(1));
        }
    }
    return names;
}

TEST(Symbols, EveryNameTheScreensUseIsInTheTable)
{
    const std::set<QString> used = symbolNamesUsedInQml();
    // The chips alone use four; finding none would mean the scan itself is broken.
    ASSERT_GE(used.size(), 4u);
    for (const QString& name : used)
        EXPECT_TRUE(symbolResource(name).has_value()) << "no symbol file for " << name.toStdString();
}

// Names that come from data rather than from the QML files.
TEST(Symbols, EveryNameInTheReleaseNotesAndPlacesIsInTheTable)
{
    for (const WhatsNewEntry& entry : WhatsNewEntry::all()) {
        for (const WhatsNewItem& item : entry.items)
            EXPECT_TRUE(symbolResource(item.symbol).has_value()) << item.symbol.toStdString();
    }
    for (const auto& row : OnboardingPrompts::rows(99))
        EXPECT_TRUE(symbolResource(row.symbol).has_value()) << row.symbol.toStdString();
}

TEST(Symbols, EveryTableEntryDrawsInTheAskedColour)
{
    for (const SymbolFile& symbol : symbolTable()) {
        const QImage image = SymbolImageProvider::render(QLatin1String(symbol.name), QColor(0x12, 0x34, 0x56), QSize(32, 32));
        ASSERT_FALSE(image.isNull()) << symbol.name;
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 255) {
                    ++painted;
                    EXPECT_EQ(pixel.rgb() & 0xFFFFFF, 0x123456u) << symbol.name;
                }
            }
        }
        EXPECT_GT(painted, 10) << symbol.name;
    }
}

TEST(Symbols, AnUnknownNameGivesNoImage)
{
    EXPECT_FALSE(symbolResource(QStringLiteral("no.such.symbol")));
    EXPECT_TRUE(SymbolImageProvider::render(QStringLiteral("no.such.symbol"), Qt::black, QSize(16, 16)).isNull());

    SymbolImageProvider provider;
    QSize size;
    const QImage tinted = provider.requestImage(QStringLiteral("lock.fill/80ff0000"), &size, QSize(20, 0));
    EXPECT_EQ(size, QSize(20, 20));
    EXPECT_FALSE(tinted.isNull());
}

} // namespace
} // namespace sorvaline
