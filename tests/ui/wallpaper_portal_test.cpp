// The wallpaper through the desktop portal, against a stand-in portal service on a private session
// bus started here: what the portal is sent, how each of its answers is taken, and the wallpaper
// command trying the portal first and the desktop's tools and the message only after it.

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "engine/codecs/picture_file.h"
#include "support/ui_fixture.h"
#include "ui/app/app_context.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/wallpaper.h"

using namespace gr;

class WallpaperPortalTest : public QObject, public test::UiFixture {
    Q_OBJECT

    QProcess bus;
    QString address;

    // Starts the stand-in portal answering `answer`; waits until it owns its name.
    bool startStandIn(QProcess& standIn, const QString& answer) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        standIn.setProcessEnvironment(env);
        standIn.setProcessChannelMode(QProcess::ForwardedChannels);
        standIn.start(QStringLiteral(GR_STAND_IN_PORTAL), {answer, path(QStringLiteral("received"))});
        if (!standIn.waitForStarted()) return false;
        QDBusConnection watcher = QDBusConnection::connectToBus(address, QStringLiteral("watcher"));
        // Polled, however long a loaded machine takes to start it (up to a minute).
        for (int i = 0; i < 2400; ++i) {
            if (watcher.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")))
                return true;
            QTest::qWait(25);
        }
        return false;
    }

    static void stop(QProcess& process) {
        process.terminate();
        if (!process.waitForFinished(5000)) process.kill();
        process.waitForFinished();
    }

    // Sorted, so the checks can use fixed positions: handle_token, parent, set-on, show-preview. A
    // missing file gives an empty list, which then fails the size check.
    QStringList requestLines() const {
        QFile request(path(QStringLiteral("received.request")));
        if (!request.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(request.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }

    // Without this, a call that never reached the portal could pass on the files of the case
    // before.
    void forgetReceived() {
        QFile::remove(path(QStringLiteral("received")));
        QFile::remove(path(QStringLiteral("received.request")));
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // A session bus of the test's own, without service activation: no real portal can answer.
        const QString config = path(QStringLiteral("bus.conf"));
        QFile conf(config);
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(dir.path())
                       .toUtf8());
        // Closing flushes the configuration to disk before the daemon reads it.
        conf.close();
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
        QVERIFY2(bus.waitForStarted(),
                 "dbus-daemon is not installed (scripts/setup installs the dbus package)");
        // The daemon prints its address once it is listening; waiting for a whole line avoids
        // reading half of it.
        QTRY_VERIFY(bus.canReadLine());
        address = QString::fromUtf8(bus.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
        // The program's own session bus is this one from here on.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        // Keeps files placed through QStandardPaths in Qt's test locations, away from the user's
        // own.
        QStandardPaths::setTestModeEnabled(true);
        QApplication::setApplicationName(QStringLiteral("Graphitorium"));
    }

    void cleanupTestCase() {
        destroyWindows();
        stop(bus);
    }

    void eachAnswerOfThePortal() {
        const QString picture = path(QStringLiteral("wall.bmp"));
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = QByteArray("BM picture bytes ") + QByteArray(100000, 'x');
        file.write(bytes);
        file.close();
        QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("caller"));
        QVERIFY(connection.isConnected());

        const struct {
            const char* answer;
            TPortalAnswer expected;
        } cases[] = {
            {"0", TPortalAnswer::Applied},
            {"1", TPortalAnswer::Declined},     // the user said no in the portal's dialog
            {"2", TPortalAnswer::Unavailable},  // the portal failed: the desktop's tools come next
            {"none", TPortalAnswer::Unavailable},
        };
        for (const auto& c : cases) {
            forgetReceived();
            QProcess standIn;
            QVERIFY2(startStandIn(standIn, QString::fromLatin1(c.answer)), c.answer);
            const TPortalAnswer answer =
                applyWallpaperThroughPortal(picture, QStringLiteral("x11:1a2b3c"), connection, 1500);
            // Stopped before the checks, because a failing one leaves the function at once.
            stop(standIn);
            QVERIFY2(answer == c.expected, c.answer);
            QFile received(path(QStringLiteral("received")));
            QVERIFY2(received.open(QIODevice::ReadOnly), c.answer);
            QVERIFY2(received.readAll() == bytes, c.answer);
            const QStringList request = requestLines();
            QCOMPARE(request.size(), 4);
            // "handle_token=" is 13 characters long. Putting it before the rest of the line gives
            // the same line only if the line began with it; the next check asks that a token
            // follows. Its value is left open.
            QCOMPARE(request.at(0), QStringLiteral("handle_token=") + request.at(0).mid(13));
            QVERIFY(request.at(0).size() > 13);
            QCOMPARE(request.mid(1),
                     QStringList({QStringLiteral("parent=x11:1a2b3c"), QStringLiteral("set-on=background"),
                                  QStringLiteral("show-preview=false")}));
        }

        // No portal on the bus, an unreadable file, no bus at all: nothing to wait for.
        forgetReceived();
        QCOMPARE(applyWallpaperThroughPortal(picture, QString(), connection, 1500),
                 TPortalAnswer::Unavailable);
        QCOMPARE(
            applyWallpaperThroughPortal(path(QStringLiteral("missing.bmp")), QString(), connection, 1500),
            TPortalAnswer::Unavailable);
        // No socket exists at this path, so the connection object comes back unconnected.
        QDBusConnection nowhere = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                QStringLiteral("nowhere"));
        QCOMPARE(applyWallpaperThroughPortal(picture, QString(), nowhere, 1500), TPortalAnswer::Unavailable);
    }

    void theCommandTriesThePortalFirst() {
        createWindows();
        const QString photo = path(QStringLiteral("photo.jpg"));
        Bitmap picture(30, 20);
        writeFileAtomically(QFile::encodeName(photo).toStdString(), encodeJpeg(picture, 90));
        form1->LoadImageFile(photo);
        // A desktop with no tool of its own: after the portal, only the message is left.
        qputenv("XDG_CURRENT_DESKTOP", "Other");
        QStringList messages;
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->accept();
            }
        });
        answerer.start(20);

        struct Case {
            const char* answer;
            bool messageShown;
        };
        for (const Case& c : {Case{"0", false}, Case{"1", false}, Case{"2", true}}) {
            forgetReceived();
            messages.clear();
            QProcess standIn;
            QVERIFY(startStandIn(standIn, QString::fromLatin1(c.answer)));
            form1->EnregistrerenfonddcranWindows1Click();
            stop(standIn);
            // The portal was handed the wallpaper file as written.
            QFile received(path(QStringLiteral("received")));
            QVERIFY2(received.open(QIODevice::ReadOnly), c.answer);
            QFile written(wallpaperFilePath());
            QVERIFY(written.open(QIODevice::ReadOnly));
            QVERIFY2(received.readAll() == written.readAll(), c.answer);
            QCOMPARE(messages.size(), c.messageShown ? 1 : 0);
            if (c.messageShown) QVERIFY(messages.first().contains(wallpaperFilePath()));
        }
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
};

// Creates the QApplication and runs the private slots in the order they are declared, between
// initTestCase and cleanupTestCase. The include below is needed because a class with Q_OBJECT is
// defined in a .cpp file.
QTEST_MAIN(WallpaperPortalTest)
#include "wallpaper_portal_test.moc"
