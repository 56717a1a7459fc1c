#pragma once
// Which sidebar section the main window shows, and the one-shot request to bring an item into view on
// a section page. GUI thread only.
#include "model/SourceID.h"
#include "vocabulary/SidebarSection.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace sorvaline {

struct FocusRequest {
    QString itemID;
    // The navigator's serial when the request was made: asking twice for one item gives two requests.
    std::int64_t serial = 0;
    bool operator==(const FocusRequest&) const = default;
};

// What a section page watches: a new request, or a new report that may now hold the item.
struct FocusScrollKey {
    std::optional<FocusRequest> focus;
    std::optional<QDateTime> reportFinishedAt;
    bool operator==(const FocusScrollKey&) const = default;
};

class Navigator : public QObject {
    Q_OBJECT
    // The raw value of the section shown ("overview" when none is set).
    Q_PROPERTY(QString selection READ selectionName NOTIFY selectionChanged)
    Q_PROPERTY(QString focusItemID READ focusItemID NOTIFY focusChanged)
    Q_PROPERTY(qint64 focusSerial READ focusSerial NOTIFY focusChanged)

public:
    explicit Navigator(QObject* parent = nullptr);

    std::optional<SidebarSection> selection() const { return selection_; }
    const std::optional<FocusRequest>& focus() const { return focus_; }
    // Counts show() calls; nothing observes it.
    std::int64_t serial() const { return serial_; }

    // Shows the section and drops any pending focus, also when the section is already shown.
    void select(std::optional<SidebarSection> section);
    // Goes where an alert route or a menu command points: an explicit section wins; otherwise the
    // content section that lists the source (with developer mode as given), focused on the item.
    void show(std::optional<SourceID> source, std::optional<QString> itemID, std::optional<SidebarSection> section,
              bool developerMode);
    // Shows the section, brought to the item's row.
    void showAt(SidebarSection section, const QString& itemID);

    QString selectionName() const;
    QString focusItemID() const;
    qint64 focusSerial() const;

    Q_INVOKABLE void selectNamed(const QString& section);

Q_SIGNALS:
    void selectionChanged();
    void focusChanged();

private:
    void setFocus(std::optional<FocusRequest> focus);

    std::optional<SidebarSection> selection_ = SidebarSection::overview;
    std::optional<FocusRequest> focus_;
    std::int64_t serial_ = 0;
};

} // namespace sorvaline
