// The window driver's pictures show what a person sees: a figure or a button still on its way is
// waited for, and something that never stops still gets its picture.
#include "Hermetic.h"
#include "WindowDriver.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A white scene with a box that glides to wherever its x is set, and a bar that never stops turning.
constexpr char scene[] = R"(
import QtQuick
Rectangle {
    width: 240
    height: 120
    color: "white"
    Rectangle {
        objectName: "box"
        width: 20
        height: 20
        color: "red"
        Behavior on x { NumberAnimation { duration: 800 } }
    }
    Rectangle {
        objectName: "spinner"
        x: 200
        y: 80
        width: 30
        height: 6
        color: "black"
        visible: false
        RotationAnimation on rotation { running: true; loops: Animation.Infinite; from: 0; to: 360; duration: 700 }
    }
    Item {
        x: 100
        y: 60
        width: 60
        height: 40
        clip: true
        Rectangle { objectName: "inFrame"; x: 10; width: 20; height: 20; color: "blue" }
        Rectangle { objectName: "cutByFrame"; x: 50; width: 20; height: 20; color: "blue" }
    }
}
)";

} // namespace

class WindowDriverTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir scratch_;
    std::unique_ptr<QQuickView> view_;

    QQuickItem* named(const QString& name) const { return view_->rootObject()->findChild<QQuickItem*>(name); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(scratch_.isValid());
        QFile file(scratch_.filePath(QStringLiteral("scene.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(scene);
        file.close();
        view_ = std::make_unique<QQuickView>();
        view_->setSource(QUrl::fromLocalFile(file.fileName()));
        QVERIFY2(view_->rootObject(), "the scene does not load");
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    }
    void cleanup() { view_.reset(); }

    void aPictureWaitsUntilTheMovingBoxHasArrived()
    {
        const WindowDriver driver(view_.get(), QDir(scratch_.path()));
        // Through QML, as a binding would: a plain setter passes the Behavior by.
        QQmlProperty::write(named(QStringLiteral("box")), QStringLiteral("x"), 200);
        QVERIFY(driver.picture(QStringLiteral("gliding")));
        const QImage saved(scratch_.filePath(QStringLiteral("e2e-gliding.png")));
        QVERIFY(!saved.isNull());
        QTRY_COMPARE(named(QStringLiteral("box"))->x(), 200.0);
        const QImage arrived = view_->grabWindow();
        // A blank grab would make any two pictures alike.
        QCOMPARE(arrived.pixelColor(210, 10), QColor(Qt::red));
        QCOMPARE(saved.convertToFormat(arrived.format()), arrived);
    }

    // Partly shown is not wholly shown: the window's edge and a clipping frame both cut.
    void wholeShowingCountsEveryCut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("whole");
        QTest::newRow("inside the window") << QStringLiteral("box") << 100 << true;
        QTest::newRow("over the window's edge") << QStringLiteral("box") << 230 << false;
        QTest::newRow("inside a clipping frame") << QStringLiteral("inFrame") << -1 << true;
        QTest::newRow("over a clipping frame's edge") << QStringLiteral("cutByFrame") << -1 << false;
    }
    void wholeShowingCountsEveryCut()
    {
        QFETCH(QString, name);
        QFETCH(int, x);
        QFETCH(bool, whole);
        QQuickItem* item = named(name);
        QVERIFY(item);
        if (x >= 0)
            item->setX(x);
        const WindowDriver driver(view_.get(), QDir(scratch_.path()));
        QVERIFY(driver.shownItems().contains(item));
        QCOMPARE(driver.isWhollyShown(item), whole);
    }

    void somethingThatNeverStopsStillGetsItsPicture()
    {
        named(QStringLiteral("spinner"))->setVisible(true);
        const WindowDriver driver(view_.get(), QDir(scratch_.path()));
        QVERIFY(!driver.settledGrab(600).isNull());
        QVERIFY(driver.picture(QStringLiteral("spinning")));
        QVERIFY(QFile::exists(scratch_.filePath(QStringLiteral("e2e-spinning.png"))));
    }
};

// Under the display the test is given, in a home of its own.
int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 2;
    useScratchFolders(scratch);
    QGuiApplication app(argc, argv);
    WindowDriverTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "WindowDriverTest.moc"
