#pragma once
// The display texts every screen shares: byte counts, the size and summary lines of item lists, and
// each source's title and symbol. Pure functions, callable from any thread.
#include "model/ScanItem.h"
#include "model/SourceID.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sorvaline {

// Decimal file-size style; zero reads "0 bytes", never a spelled-out zero.
QString formatByteCount(std::int64_t bytes);

// An irreversible command item of size 0: nobody can tell what running it frees.
bool isOfUnknownSize(const ScanItem& item);

QString itemsSizeText(const std::vector<ScanItem>& items);
QString applySummaryText(const std::vector<ScanItem>& items);

const QString& sizeUnknownText();
const QString& nothingSelectedText();

QString title(SourceID source);
// The untranslated key of title(), for labels that localize when they are shown.
QString titleKey(SourceID source);
QString symbolName(SourceID source);

} // namespace sorvaline
