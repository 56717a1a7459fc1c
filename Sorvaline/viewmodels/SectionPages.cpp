/*
 * Answers questions about a sidebar section given by its raw name. Each call turns the name into
 * the enum through sectionOf and looks up the title, the symbol, the page type or the properties
 * from there. pageUrl chains two steps: pageType reads the table, and viewUrl searches the
 * compiled-in resources for the file. Nothing is cached; the model pointer is the only state.
 */
#include "viewmodels/SectionPages.h"

#include "viewmodels/SidebarBadge.h"
#include "viewmodels/AppModel.h"
#include "vocabulary/SidebarSection.h"

#include <QDirIterator>

#include <utility>

namespace sorvaline {

namespace {

// The page of each section, by its type name in the QML module.
constexpr std::pair<SidebarSection, const char*> pageTypes[] = {
    {SidebarSection::overview, "OverviewView"},
    {SidebarSection::systemData, "SystemDataView"},
    {SidebarSection::aiApps, "AgentsView"},
    {SidebarSection::developerAgents, "DeveloperToolsView"},
    {SidebarSection::quarantine, "QuarantineView"},
    {SidebarSection::settings, "SettingsView"},
};

// Unknown names end here as the overview, so the methods below need no error path for them.
SidebarSection sectionOf(const QString& raw)
{
    return sidebarSectionFromRaw(raw).value_or(SidebarSection::overview);
}

// Handed by its own type, so that a page's typed property takes it as it is.
template <typename T>
QVariant object(T* value)
{
    return QVariant::fromValue(value);
}

} // namespace

SectionPages::SectionPages(AppModel* model, QObject* parent) : QObject(parent), model_(model) {}

QString SectionPages::sectionName(int section) const
{
    // Checked while still a signed int: a negative number cast to size_t would become a huge
    // index.
    if (section < 0 || section >= int(SidebarSections::allCases.size()))
        return {};
    return rawValue(SidebarSections::allCases[std::size_t(section)]);
}

QString SectionPages::title(const QString& section) const
{
    // The namespace is needed, as the plain name would find this member, which hides the free
    // function.
    return sorvaline::title(sectionOf(section));
}

QString SectionPages::symbol(const QString& section) const
{
    return sidebarRowSymbol(sectionOf(section));
}

QString SectionPages::pageType(const QString& section) const
{
    const SidebarSection value = sectionOf(section);
    for (const auto& [page, type] : pageTypes) {
        if (page == value)
            return QString::fromLatin1(type);
    }
    // A section without a table entry gives an empty name, which viewUrl turns into an empty URL.
    return {};
}

QUrl SectionPages::pageUrl(const QString& section) const
{
    return viewUrl(pageType(section));
}

QVariantMap SectionPages::pageProperties(const QString& section) const
{
    // The QPointer reads null once the model is destroyed; the page then gets no properties.
    if (!model_)
        return {};
    AppModel& model = *model_;
    const AppModel::Parts& parts = model.parts();
    // The view models go in as pointers and stay live, while the focus id and serial are values
    // taken now; a later focus change does not reach this map.
    const QVariantMap itemPage{
        {QStringLiteral("scan"), object(&model.scan())},
        {QStringLiteral("actions"), object(&model.actions())},
        {QStringLiteral("focusItemID"), model.navigator().focusItemID()},
        {QStringLiteral("focusSerial"), model.navigator().focusSerial()},
    };
    const SidebarSection value = sectionOf(section);
    switch (value) {
    case SidebarSection::overview:
        return {{QStringLiteral("scan"), object(&model.scan())},
                {QStringLiteral("actions"), object(&model.actions())},
                {QStringLiteral("showsRestriction"), model.accessState() == AccessState::skipped},
                {QStringLiteral("quarantine"), object(parts.quarantine.data())}};
    case SidebarSection::systemData:
    case SidebarSection::developerAgents:
        return itemPage;
    case SidebarSection::aiApps: {
        // Extends a copy of the shared map, so the page gets scan, actions and the focus values
        // along with its own four entries.
        QVariantMap properties = itemPage;
        properties.insert({{QStringLiteral("section"), rawValue(value)},
                           {QStringLiteral("filters"), object(parts.filters.data())},
                           {QStringLiteral("title"), title(section)},
                           {QStringLiteral("systemImage"), symbol(section)}});
        return properties;
    }
    case SidebarSection::quarantine:
        return {{QStringLiteral("model"), object(parts.quarantine.data())}};
    case SidebarSection::settings:
        return {{QStringLiteral("scan"), object(&model.scan())}, {QStringLiteral("settings"), object(parts.settings.data())}};
    }
    return {};
}

QUrl SectionPages::viewUrl(const QString& typeName)
{
    if (typeName.isEmpty())
        return {};
    const QString file = typeName + QStringLiteral(".qml");
    // Subfolders are searched too, so a view may lie at any depth below the module's root. The
    // first file with that name wins, which asks for file names that are unique across folders.
    QDirIterator it(QStringLiteral(":/qt/qml/Sorvaline"), QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The resource path begins with a colon, so putting qrc in front makes a URL:
        // :/qt/qml/Sorvaline/SettingsView.qml becomes qrc:/qt/qml/Sorvaline/SettingsView.qml.
        if (it.fileName() == file)
            return QUrl(QStringLiteral("qrc") + it.filePath());
    }
    return {};
}

} // namespace sorvaline
