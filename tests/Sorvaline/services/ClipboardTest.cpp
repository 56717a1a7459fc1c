// The clipboard holds exactly the copied text, as plain text only.
#include "AppTestMain.h"

#include "services/linux/SystemClipboard.h"

#include <QClipboard>
#include <QMimeData>

using namespace sorvaline;

class ClipboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theTextReplacesWhatWasThereAsPlainText()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        auto* rich = new QMimeData;
        rich->setHtml(QStringLiteral("<b>earlier</b>"));
        rich->setText(QStringLiteral("earlier"));
        // The clipboard takes ownership of the data, so it must not be deleted here.
        clipboard->setMimeData(rich);
        SystemClipboard pasteboard;
        const QString command = QStringLiteral("sudo ln -sf '/opt/Sorvaline/Contents/Helpers/sorvaline' /usr/local/bin/sorvaline");
        pasteboard.setString(command);
        QCOMPARE(clipboard->text(), command);
        const QMimeData* now = clipboard->mimeData();
        QVERIFY(now);
        QVERIFY(!now->hasHtml());
        // Comparing the whole list, not just checking for HTML, also catches an extra format
        // offered beside the plain text. The HTML put there first shows that old formats do not
        // survive the copy.
        QCOMPARE(now->formats(), QStringList{QStringLiteral("text/plain")});
    }
};

SORVALINE_APP_TEST_MAIN(ClipboardTest)
#include "ClipboardTest.moc"
