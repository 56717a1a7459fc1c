#pragma once
// Said by whatever moves files into or out of the quarantine or the archives, so that everything
// showing those stores reads them again. GUI thread; an announcement from another thread is queued.
#include <QObject>

namespace sorvaline {

class SafetyNetChanges : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void announce() { Q_EMIT entriesChanged(); }

Q_SIGNALS:
    void entriesChanged();
};

} // namespace sorvaline
