// The drawing session without any window: what it signals, in which order, and what the document
// holds after a photo is opened, drawn, cancelled and reverted.

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "engine/codecs/picture_file.h"
#include "engine/styles/drawing_resources.h"
#include "support/test_pictures.h"
#include "ui/session/drawing_session.h"
#include "ui/settings/settings_model.h"

using namespace gr;

namespace {

// Drives a drawing session directly and checks both what it announces and what it holds: the
// signals in their order, the source and result pictures and their sizes. Each test gets a new
// settings model and a new session, and listen() turns the session's signals into words in one
// list that the tests compare. A drawing may end after startDrawing has returned, so a test starts
// it and then waits for an ending word, which works only if the list holds no ending from before.
QString changeName(PhotoChange why) {
    switch (why) {
        case PhotoChange::Opened:
            return QStringLiteral("opened");
        case PhotoChange::Reverted:
            return QStringLiteral("reverted");
        default:
            return QStringLiteral("other photo");
    }
}

}  // namespace

class DrawingSessionTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    TSettingsModel* settings = nullptr;
    TDrawingSession* session = nullptr;
    // Every signal, named, in order; progress only as its first and last report.
    QStringList heard;
    // Starts as true, so a test that expects false passes only if jobFinished really arrived and
    // found the session idle.
    bool busyWhenFinished = true;

    // Has to be called for each new session, since the connections end with the session they were
    // made on.
    void listen() {
        connect(session, &TDrawingSession::photoChanged, this,
                [this](PhotoChange why) { heard << QStringLiteral("photo ") + changeName(why); });
        connect(session, &TDrawingSession::resultChanged, this,
                [this] { heard << QStringLiteral("result"); });
        connect(session, &TDrawingSession::jobStarted, this,
                [this](int style) { heard << QStringLiteral("started %1").arg(style); });
        connect(session, &TDrawingSession::progress, this,
                [this](int step, int steps, int stage, int stages) {
                    // Progress is thinned to two words so that the whole list can be compared.
                    // With 2 stages of 10 steps, step 0 of stage 1 adds the first word, step 10 of
                    // stage 1 adds nothing, and step 10 of stage 2 adds the second.
                    if (step == 0 && stage == 1) heard << QStringLiteral("progress up");
                    if (step >= steps && stage >= stages) heard << QStringLiteral("progress down");
                });
        connect(session, &TDrawingSession::jobFinished, this, [this](const TJobEnd& end) {
            // Read inside the handler, because the rule is that the session is already idle when
            // the signal is heard, not merely some time later.
            busyWhenFinished = session->isBusy();
            heard << (end.cancelled ? QStringLiteral("cancelled")
                      : end.drawn   ? QStringLiteral("drawn")
                                    : QStringLiteral("nothing drawn"));
        });
    }

    QString writePhoto(const QString& name, const Bitmap& picture) {
        const QString path = dir.filePath(name);
        writePictureFile(picture, QFile::encodeName(path).toStdString());
        return path;
    }

    // Returns at once if an ending is already in the list, so clear the list before starting a
    // drawing. While waiting it runs the event loop, which lets queued signals arrive; it returns
    // false after two minutes.
    bool waitForTheJob() {
        return QTest::qWaitFor(
            [this] {
                return heard.contains(QStringLiteral("drawn")) ||
                       heard.contains(QStringLiteral("cancelled")) ||
                       heard.contains(QStringLiteral("nothing drawn"));
            },
            120000);
    }

  private slots:
    void initTestCase() {
        // Qt's test mode moves the writable standard locations to test folders, which keeps
        // anything saved there apart from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
    }

    void init() {
        settings = new TSettingsModel();
        session = new TDrawingSession(*settings);
        heard.clear();
        busyWhenFinished = true;
        listen();
    }

    void cleanup() {
        // The job is waited for before its session is deleted, and the session goes before the
        // settings model it was built on.
        session->waitForJob();
        delete session;
        delete settings;
    }

    // Open, draw, revert: the document after each step, and the signals in their order.
    void opensDrawsAndReverts() {
        const Bitmap photo = test::photoLikePicture(61, 43, 5);
        const QString path = writePhoto(QStringLiteral("photo.bmp"), photo);
        session->openPhoto(path, photo, {}, PhotoChange::Opened);
        QCOMPARE(heard, QStringList{QStringLiteral("photo opened")});
        QCOMPARE(session->currentFileName(), path);
        QCOMPARE(session->sourcePicture(), photo);
        QCOMPARE(session->resultPicture(), photo);
        QCOMPARE(session->SourceWidth(), 61);
        QCOMPARE(session->ResultHeight(), 43);

        heard.clear();
        session->startDrawing();
        // The session has to be busy as soon as startDrawing returns, before the event loop has
        // run again.
        QVERIFY(session->isBusy());
        QVERIFY(waitForTheJob());
        // The result is announced before the end, so whoever acts on jobFinished finds the new
        // picture in place.
        QCOMPARE(heard, (QStringList{QStringLiteral("started 0"), QStringLiteral("progress up"),
                                     QStringLiteral("progress down"), QStringLiteral("result"),
                                     QStringLiteral("drawn")}));
        QVERIFY(!busyWhenFinished);
        // The engine's own drawing of the photo with the model's settings, framed.
        JobContext job;
        // Drawn by a direct call to the engine with a job of its own, so the session must neither
        // add to the engine's picture nor alter it.
        const Drawing expected =
            drawPhoto(photo, session->drawingSettings(), DrawingResources::builtin(), job);
        QCOMPARE(session->resultPicture(), expected.picture);
        QCOMPARE(session->ResultWidth(), expected.picture.width());
        QVERIFY(session->ResultWidth() > 61);  // the frame
        QCOMPARE(session->sourcePicture(), photo);

        heard.clear();
        session->revertPhoto(decoded(path), {});
        QCOMPARE(heard, QStringList{QStringLiteral("photo reverted")});
        QCOMPARE(session->resultPicture(), photo);
        QCOMPARE(session->ResultWidth(), 61);
    }

    // A cancel at the drawing's first poll: the photo is the result again, the flag is down, and the
    // end says cancelled after the result went back.
    void aCancelledDrawingLeavesThePhoto() {
        const Bitmap photo = test::photoLikePicture(120, 90, 6);
        session->openPhoto(writePhoto(QStringLiteral("cancel.bmp"), photo), photo, {}, PhotoChange::Opened);
        heard.clear();
        // Asking from inside poll 0 makes the cancel land at a fixed point of the drawing,
        // whatever the speed of the machine.
        session->job().setPollWatcher([this](long long poll) {
            if (poll == 0) session->requestCancel();
        });
        session->startDrawing();
        QVERIFY(waitForTheJob());
        session->job().setPollWatcher({});
        QCOMPARE(heard.first(), QStringLiteral("started 0"));
        // Only the first word and the last two are fixed; progress heard in between does not
        // matter.
        QCOMPARE(heard.mid(heard.size() - 2),
                 (QStringList{QStringLiteral("result"), QStringLiteral("cancelled")}));
        QVERIFY(!heard.contains(QStringLiteral("drawn")));
        QVERIFY(!busyWhenFinished);
        QVERIFY(!session->job().cancelRequested());
        QCOMPARE(session->resultPicture(), photo);
        QCOMPARE(session->ResultWidth(), 120);
    }

    // With no style selected the job ends at once and draws nothing.
    void noStyleDrawsNothing() {
        // Copies the current parameters and changes the style alone, so nothing else can explain
        // the outcome.
        TDrawingParameters none = settings->settings().parameters;
        none.Style = dsNone;
        settings->setDrawingOptions(none);
        const Bitmap before = session->resultPicture();
        session->startDrawing();
        // There is no wait here: both words must be in the list when startDrawing returns, with no
        // progress and no result between them.
        QCOMPARE(heard, (QStringList{QStringLiteral("started -1"), QStringLiteral("nothing drawn")}));
        QVERIFY(!session->isBusy());
        QCOMPARE(session->resultPicture(), before);
    }

  private:
    static Bitmap decoded(const QString& path) {
        return readPictureFile(QFile::encodeName(path).toStdString());
    }
};

QTEST_MAIN(DrawingSessionTest)
#include "drawing_session_test.moc"
