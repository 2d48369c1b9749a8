/*
 * Puts a picture on the desktop background by either of two independent routes. The portal route
 * sends an asynchronous D-Bus call and then waits in local event loops, first for the call to
 * return and then for a signal carrying the real answer. The tool route maps a desktop kind to
 * command-line programs, run one after another while the calling thread blocks. Both report the
 * outcome only through their return value, so the caller decides what to try next. The signal
 * receiver is a QObject class declared in this source file, which is why the moc output is
 * included at its end.
 */
#include "ui/main_window/wallpaper.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace gr {

namespace {

// Applied to starting and to finishing separately, so one run can block for about twice this long.
constexpr int kToolTimeoutMs = 10000;

// Runs a tool and waits for it; true when it ran and said it succeeded.
bool run(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(kToolTimeoutMs)) return false;
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    // Filled even when the tool reports failure, so a caller must check the result before using
    // the text.
    if (output) *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A string in the text form gsettings parses: single quotes, with quotes and backslashes escaped.
QString gvariantString(const QString& s) {
    QString escaped = s;
    // Backslashes go first: done after the quotes, this would double the backslashes just added
    // there, and the quote would end the string early. For example, it's becomes 'it\'s'.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

bool applyGnome(const QString& file) {
    const QString schema = QStringLiteral("org.gnome.desktop.background");
    const QString uri = gvariantString(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
    if (!run(QStringLiteral("gsettings"),
             {QStringLiteral("set"), schema, QStringLiteral("picture-uri"), uri})) {
        return false;
    }
    // Older GNOME has no dark variant; the light one is what counts.
    run(QStringLiteral("gsettings"),
        {QStringLiteral("set"), schema, QStringLiteral("picture-uri-dark"), uri});
    // The inner single quotes belong to the value, as in gvariantString. The result is ignored
    // because the picture is already set by now.
    run(QStringLiteral("gsettings"),
        {QStringLiteral("set"), schema, QStringLiteral("picture-options"), QStringLiteral("'stretched'")});
    return true;
}

bool applyPlasma(const QString& file) {
    return run(QStringLiteral("plasma-apply-wallpaperimage"), {file});
}

bool applyXfce(const QString& file) {
    const QString xfconf = QStringLiteral("xfconf-query");
    const QString channel = QStringLiteral("xfce4-desktop");
    QString listing;
    // Lists the channel's property names, one per line; the loop below picks its targets from
    // them.
    if (!run(xfconf, {QStringLiteral("-c"), channel, QStringLiteral("-l")}, &listing)) return false;
    const QStringList properties = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString lastImage = QStringLiteral("/last-image");
    bool any = false;
    // Every monitor and workspace has its own picture; stretched is image style 3.
    for (QString property : properties) {
        property = property.trimmed();
        if (!property.endsWith(lastImage)) continue;
        if (run(xfconf, {QStringLiteral("-c"), channel, QStringLiteral("-p"), property, QStringLiteral("-s"),
                         file})) {
            any = true;
        }
        // "/backdrop/a/last-image" loses its last 11 characters and becomes
        // "/backdrop/a/image-style".
        const QString style = property.chopped(lastImage.size()) + QStringLiteral("/image-style");
        // Set only where it already exists, since xfconf-query does not create a property without
        // being told its type.
        if (properties.contains(style)) {
            run(xfconf, {QStringLiteral("-c"), channel, QStringLiteral("-p"), style, QStringLiteral("-s"),
                         QStringLiteral("3")});
        }
    }
    // One picture set is enough for success; a listing without a last-image property gives false.
    return any;
}

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
constexpr int kPortalCallTimeoutMs = 10000;  // the portal may have to be started first

// Waits for the Response signal of one portal request.
class TPortalResponse : public QObject {
    Q_OBJECT
  public:
    uint code = 2;  // the portal's "other" answer until it answers
    // Tells a real answer of 2 from no answer at all, which the code alone cannot.
    bool answered = false;
    QEventLoop loop;

  public slots:
    // Connected by its text signature, so the name and parameter types must stay in step with the
    // SLOT() strings below.
    void Response(uint response, const QVariantMap& /*results*/) {
        code = response;
        answered = true;
        loop.quit();
    }
};

}  // namespace

TPortalAnswer applyWallpaperThroughPortal(const QString& file, const QString& parentWindow,
                                          const QDBusConnection& bus, int answerTimeoutMs) {
    // A copy, because connect and disconnect are not const; it still refers to the same bus
    // connection.
    QDBusConnection connection = bus;
    if (!connection.isConnected()) return TPortalAnswer::Unavailable;
    QFile picture(file);
    if (!picture.open(QIODevice::ReadOnly)) return TPortalAnswer::Unavailable;

    // The request object's path is known before the call, so its answer cannot slip by unheard.
    const QString token =
        QStringLiteral("graphitorium%1").arg(QRandomGenerator::global()->generate() & 0x7fffffff);
    // The unique bus name turned into a path element: ":1.42" becomes "1_42".
    QString sender = connection.baseService();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString requestPath = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    TPortalResponse response;
    const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
    connection.connect(kPortalService, requestPath, requestInterface, QStringLiteral("Response"), &response,
                       SLOT(Response(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       QStringLiteral("org.freedesktop.portal.Wallpaper"),
                                                       QStringLiteral("SetWallpaperFile"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("show-preview"), false);
    options.insert(QStringLiteral("set-on"), QStringLiteral("background"));
    call << parentWindow << QVariant::fromValue(QDBusUnixFileDescriptor(picture.handle())) << options;
    QDBusPendingCall pending = connection.asyncCall(call, kPortalCallTimeoutMs);
    QDBusPendingReply<QDBusObjectPath> reply(pending);
    {
        // A local loop instead of a blocking call keeps the window painting. The call's reply
        // brings only the request's path; the outcome comes later, by signal.
        QEventLoop waitForCall;
        QDBusPendingCallWatcher watcher(pending);
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &waitForCall, &QEventLoop::quit);
        if (!pending.isFinished()) waitForCall.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const auto unsubscribe = [&] {
        connection.disconnect(kPortalService, requestPath, requestInterface, QStringLiteral("Response"),
                              &response, SLOT(Response(uint, QVariantMap)));
    };
    if (reply.isError()) {
        unsubscribe();
        return TPortalAnswer::Unavailable;
    }
    // An older portal names the request object itself: listen there too.
    const QString handle = reply.value().path();
    if (handle != requestPath) {
        connection.connect(kPortalService, handle, requestInterface, QStringLiteral("Response"), &response,
                           SLOT(Response(uint, QVariantMap)));
    }
    // The answer may already have come during the first wait. Its quit() had no running loop to
    // end then, so entering the loop now would sit out the whole timeout.
    if (!response.answered) {
        // The countdown starts only here, after the call has returned. With the loop as its
        // context object, the timer cannot fire into a destroyed loop.
        QTimer::singleShot(answerTimeoutMs, &response.loop, &QEventLoop::quit);
        response.loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    unsubscribe();
    if (handle != requestPath) {
        connection.disconnect(kPortalService, handle, requestInterface, QStringLiteral("Response"), &response,
                              SLOT(Response(uint, QVariantMap)));
    }
    if (!response.answered) return TPortalAnswer::Unavailable;
    if (response.code == 0) return TPortalAnswer::Applied;
    if (response.code == 1) return TPortalAnswer::Declined;
    // Any code other than 0 and 1 ends up here, with the same result as a timeout.
    return TPortalAnswer::Unavailable;
}

// The first known name in list order wins, compared whole and regardless of case: in
// "ubuntu:GNOME" the first is skipped and the second gives Gnome. An empty value gives Other.
TDesktopKind desktopFromXdgCurrentDesktop(const QString& value) {
    const QStringList names = value.toUpper().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& name : names) {
        if (name == QLatin1String("GNOME") || name == QLatin1String("UNITY") ||
            name == QLatin1String("BUDGIE")) {
            return TDesktopKind::Gnome;
        }
        if (name == QLatin1String("KDE")) return TDesktopKind::Plasma;
        if (name == QLatin1String("XFCE")) return TDesktopKind::Xfce;
    }
    return TDesktopKind::Other;
}

TDesktopKind currentDesktop() {
    return desktopFromXdgCurrentDesktop(
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP")));
}

// Only builds the path; the folder is neither created nor checked here.
QString wallpaperFilePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("Graphitorium.bmp"));
}

bool applyWallpaper(const QString& file, TDesktopKind desktop) {
    switch (desktop) {
        case TDesktopKind::Gnome:
            return applyGnome(file);
        case TDesktopKind::Plasma:
            return applyPlasma(file);
        case TDesktopKind::Xfce:
            return applyXfce(file);
        case TDesktopKind::Other:
            // Returns false without running any tool.
            break;
    }
    return false;
}

}  // namespace gr

#include "wallpaper.moc"
