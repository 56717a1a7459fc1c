#pragma once
// Which page each sidebar section shows and what that page is given: the sections in their order with
// their titles and symbols, the page's file in the QML module and the view models it reads.
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace sorvaline {

class AppModel;

class SectionPages : public QObject {
    Q_OBJECT

public:
    explicit SectionPages(AppModel* model, QObject* parent = nullptr);

    // The raw name of the section with that number in declaration order, as pages send it; empty when
    // there is no such section.
    Q_INVOKABLE QString sectionName(int section) const;
    // A name that is no section reads as the overview, the navigator's own default.
    Q_INVOKABLE QString title(const QString& section) const;
    Q_INVOKABLE QString symbol(const QString& section) const;
    // The type name of the section's page, and where the module holds it (empty when this build has none).
    Q_INVOKABLE QString pageType(const QString& section) const;
    Q_INVOKABLE QUrl pageUrl(const QString& section) const;
    // What the section's page is given, read at the time of the call.
    Q_INVOKABLE QVariantMap pageProperties(const QString& section) const;

    // Where the module holds the view of that type name; empty when this build has none.
    static QUrl viewUrl(const QString& typeName);

private:
    QPointer<AppModel> model_;
};

} // namespace sorvaline
